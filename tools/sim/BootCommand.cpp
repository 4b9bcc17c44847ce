#include "BootCommand.h"

#include "Board.h"
#include "JsonReport.h"
#include "TextReport.h"
#include "TraceFile.h"
#include "guest/HostGuest.h"
#include "scenario/ScenarioToml.h"

#include <optional>

namespace vboard {

namespace {

Scenario LoadScenario(const BootOptions& options) {
    return options.scenarioFile.empty() ? DefaultScenario()
                                        : LoadScenarioToml(options.scenarioFile, DefaultScenario());
}

} // namespace

int RunBoot(const BootOptions& options, std::ostream& out, std::ostream& err) {
    if (options.backend != "host") {
        err << "boardinit-sim: --backend " << options.backend
            << ": this build has only the host backend\n";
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
    const auto guest = MakeHostGuest();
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
