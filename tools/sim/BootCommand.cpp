/*
 * Runs one simulated boot from the chosen options and turns it into a report and an exit status.
 * RunBoot refuses conflicting options first, then loads the scenario and opens the output files,
 * and only then builds the board, makes the guest on its bus and boots it. The trace reaches its
 * file through a sink on the board, while the HTML page and the text or JSON report are written
 * from the finished record. Bad input ends the run with one line on the error stream and
 * EXIT_BAD_INPUT; exceptions not caught here pass to the caller.
 */
#include "BootCommand.h"

#include "Board.h"
#include "HtmlReport.h"
#include "JsonReport.h"
#include "TextReport.h"
#include "TraceFile.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"
#include "scenario/OneLine.h"
#include "scenario/ScenarioToml.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace sim {

using vboard::Board;
using vboard::BootRecord;
using vboard::Bus;
using vboard::DefaultScenario;
using vboard::Guest;
using vboard::LoadScenarioToml;
using vboard::MakeHostGuest;
using vboard::MakeModuleImageGuest;
using vboard::OneLine;
using vboard::Scenario;
using vboard::ScenarioError;

namespace {

Scenario LoadScenario(const BootOptions& options) {
    return options.scenarioFile.empty() ? DefaultScenario()
                                        : LoadScenarioToml(options.scenarioFile, DefaultScenario());
}

// A backend other than "host" is taken as the image one, so RunBoot must have checked the name
// before this is called.
std::unique_ptr<Guest> MakeGuest(const BootOptions& options, Bus& bus) {
    if (options.backend == "host") {
        return MakeHostGuest();
    }
    const std::string imageDir = options.imageDir.empty() ? DefaultImageDir() : options.imageDir;
    const uint32_t base = options.imageBase.value_or(vboard::MODULE_XIP_BASES[0]);
    if (!options.volumeFile.empty()) {
        return vboard::MakeVolumeImageGuest(bus, options.volumeFile, imageDir, base);
    }
    return MakeModuleImageGuest(bus, imageDir, base);
}

// Why the options cannot run together, or nothing. The trace file is compared with the scenario
// as files, so another spelling or a link of the scenario is caught before it is truncated.
std::optional<std::string> Conflict(const BootOptions& options) {
    // MakeGuest returns for the host backend before it looks at the base or the volume, so without
    // these two checks the options would be ignored without a word.
    if (options.backend == "host" && options.imageBase) {
        return "--image-base: expected no XIP copy with --backend host (the host build runs "
               "no image)";
    }
    if (options.backend == "host" && !options.volumeFile.empty()) {
        return "--fv: expected no firmware volume with --backend host (the host build runs no "
               "image)";
    }
    // The overload with an error code returns false instead of throwing when a path cannot be
    // examined, so an output file that does not exist yet counts as a different file.
    std::error_code error;
    const auto same = [&error](const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
    };
    if (same(options.traceFile, options.scenarioFile)) {
        return "--trace " + options.traceFile + ": expected a file other than the scenario file " +
               options.scenarioFile;
    }
    if (same(options.htmlFile, options.scenarioFile)) {
        return "--html " + options.htmlFile + ": expected a file other than the scenario file " +
               options.scenarioFile;
    }
    // Two outputs that do not exist yet cannot be compared as files, so equal names are refused as
    // well: "out" given for both would otherwise pass.
    if (same(options.htmlFile, options.traceFile) ||
        (!options.htmlFile.empty() && options.htmlFile == options.traceFile)) {
        return "--html " + options.htmlFile + ": expected a file other than the trace file";
    }
    return std::nullopt;
}

} // namespace

std::string DefaultImageDir() {
    // The link names the running program: from build/bin/tool the first parent is build/bin, the
    // second is build, and the result is build/image. An unreadable link throws.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "image")
        .string();
}

int RunBoot(const BootOptions& options, std::ostream& out, std::ostream& err) {
    if (options.backend != "host" && options.backend != "image") {
        WriteErrorLine(err, "--backend " + options.backend + ": expected host or image");
        return EXIT_BAD_INPUT;
    }
    if (const auto conflict = Conflict(options)) {
        WriteErrorLine(err, *conflict);
        return EXIT_BAD_INPUT;
    }
    Scenario scenario;
    std::optional<TraceFile> trace;
    std::ofstream page;
    try {
        // The scenario is read before either output is opened, so one that fails to load leaves
        // existing trace and page files as they were.
        scenario = LoadScenario(options);
        if (!options.traceFile.empty()) {
            trace.emplace(options.traceFile);
        }
        if (!options.htmlFile.empty()) {
            // Opened before the boot, so that a path that cannot be written is reported without
            // running it.
            page.open(options.htmlFile, std::ios::binary | std::ios::trunc);
            if (!page) {
                WriteErrorLine(err, "--html " + options.htmlFile + ": cannot be written");
                return EXIT_BAD_INPUT;
            }
        }
    } catch (const ScenarioError& error) {
        WriteErrorLine(err, error.what());
        return EXIT_BAD_INPUT;
    } catch (const TraceFileError& error) {
        WriteErrorLine(err, error.what());
        return EXIT_BAD_INPUT;
    }

    // The scenario is moved into the board and must not be read from here on.
    Board board(std::move(scenario));
    if (trace) {
        board.trace().SetSink(trace->Sink());
    }
    // Declared after the board, so it is destroyed first and the bus it may have been given
    // outlives it.
    std::unique_ptr<Guest> guest;
    try {
        guest = MakeGuest(options, board.bus());
    } catch (const std::runtime_error& error) {
        WriteErrorLine(err, std::string("cannot load the module image: ") + error.what());
        return EXIT_BAD_INPUT;
    }
    const BootRecord boot = board.Boot(*guest);
    if (trace) {
        // The sink is taken off before the file is closed, so no later record can be sent to a
        // closed file.
        board.trace().SetSink(nullptr);
        try {
            trace->Close();
        } catch (const TraceFileError& error) {
            WriteErrorLine(err, error.what());
            return EXIT_BAD_INPUT;
        }
    }

    if (page.is_open()) {
        WriteHtmlReport(page, boot, board.trace().Records(), board.trace().Count());
        // Closing flushes the buffer, so a write that fails late, on a full disk for example,
        // shows in the stream state only after this call.
        page.close();
        if (!page) {
            WriteErrorLine(err, "--html " + options.htmlFile + ": cannot be written");
            return EXIT_BAD_INPUT;
        }
    }
    if (options.json) {
        WriteJsonReport(out, boot);
    } else {
        WriteTextReport(out, boot);
    }
    // A boot with defects still gets its full report; the defects change only the status.
    return boot.defects.empty() ? EXIT_BOOT_COMPLETED : EXIT_BOOT_DEFECTS;
}

void WriteErrorLine(std::ostream& err, std::string_view message) {
    err << "boardinit-sim: " << OneLine(message) << '\n';
}

} // namespace sim
