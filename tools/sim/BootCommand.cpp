#include "BootCommand.h"

#include "Board.h"
#include "JsonReport.h"
#include "TextReport.h"
#include "TraceFile.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"
#include "scenario/ScenarioToml.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vboard {

namespace {

Scenario LoadScenario(const BootOptions& options) {
    return options.scenarioFile.empty() ? DefaultScenario()
                                        : LoadScenarioToml(options.scenarioFile, DefaultScenario());
}

// The image build's outputs: build/image beside the tool's build/bin.
std::string DefaultImageDir() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "image")
        .string();
}

std::unique_ptr<Guest> MakeGuest(const BootOptions& options, Bus& bus) {
    if (options.backend == "host") {
        return MakeHostGuest();
    }
    return MakeModuleImageGuest(
        bus, options.imageDir.empty() ? DefaultImageDir() : options.imageDir, options.imageBase);
}

} // namespace

int RunBoot(const BootOptions& options, std::ostream& out, std::ostream& err) {
    if (options.backend != "host" && options.backend != "image") {
        err << "boardinit-sim: --backend " << options.backend << ": expected host or image\n";
        return EXIT_BAD_INPUT;
    }
    Scenario scenario;
    std::optional<TraceFile> trace;
    try {
        scenario = LoadScenario(options);
        if (!options.traceFile.empty()) {
            trace.emplace(options.traceFile);
        }
    } catch (const ScenarioError& error) {
        err << "boardinit-sim: " << error.what() << '\n';
        return EXIT_BAD_INPUT;
    } catch (const TraceFileError& error) {
        err << "boardinit-sim: " << error.what() << '\n';
        return EXIT_BAD_INPUT;
    }

    Board board(std::move(scenario));
    if (trace) {
        board.trace().SetSink(trace->Sink());
    }
    std::unique_ptr<Guest> guest;
    try {
        guest = MakeGuest(options, board.bus());
    } catch (const std::runtime_error& error) {
        err << "boardinit-sim: cannot load the module image: " << error.what() << '\n';
        return EXIT_BAD_INPUT;
    }
    const BootRecord boot = board.Boot(*guest);
    if (trace) {
        board.trace().SetSink(nullptr);
        trace->Close();
    }

    if (options.json) {
        WriteJsonReport(out, boot);
    } else {
        WriteTextReport(out, boot);
    }
    return boot.defects.empty() ? EXIT_BOOT_COMPLETED : EXIT_BOOT_DEFECTS;
}

} // namespace vboard
