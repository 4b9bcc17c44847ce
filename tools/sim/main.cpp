// boardinit-sim: boots BoardInitPei on the virtual board and reports what it did.
#include "BootCommand.h"
#include "DiffCli.h"
#include "FvCommand.h"
#include "MatrixCli.h"
#include "TextForms.h"
#include "image/ImageBackend.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The XIP copies' flash addresses as help and errors spell them: "0xFFD1A920 or 0xFFF2D920";
// `first` follows the first, the copy the image backend runs by default.
std::string XipBasesText(std::string_view separator, std::string_view first = "") {
    // The list is still empty only while the first address is being built, so `first` lands on
    // that one alone. With " or " and " (default)" the result is "0xFFD1A920 (default) or
    // 0xFFF2D920".
    std::vector<std::string> bases;
    for (const uint32_t base : vboard::MODULE_XIP_BASES) {
        bases.push_back(sim::Hex(base, 8) + std::string(bases.empty() ? first : ""));
    }
    return fmt::format("{}", fmt::join(bases, separator));
}

} // namespace

// Declares the whole command line, parses it, then runs the one chosen command and returns its
// status. The options are bound by reference to the locals below, so these hold their defaults
// until parse fills them and must stay alive until then.
int main(int argc, char** argv) {
    using namespace sim;

    CLI::App app{"Boots BoardInitPei on the virtual board and reports what the module did.",
                 "boardinit-sim"};
    // Exactly one subcommand is needed, which lets the dispatch at the end treat boot as the
    // remaining case.
    app.require_subcommand(1, 1);

    // An empty path names no file: refused rather than read as "not given".
    const CLI::Validator path(
        [](const std::string& text) {
            return text.empty() ? std::string("expected a path, got an empty argument")
                                : std::string();
        },
        "PATH");

    BootOptions options;
    CLI::App* boot = app.add_subcommand(
        "boot", "Boot the module for a scenario (the built-in default scenario without a file).");
    boot->add_option("scenario", options.scenarioFile, "Scenario file (TOML)")
        ->type_name("SCENARIO.toml")
        ->check(path);
    boot->add_flag("--json", options.json, "Print the report as one JSON object");
    boot->add_option("--trace", options.traceFile,
                     "Write every hardware access to FILE, one JSON object per line")
        ->type_name("FILE")
        ->check(path);
    boot->add_option("--html", options.htmlFile,
                     "Write the boot as one self-contained HTML page to FILE: timeline, PPIs, "
                     "HOBs, records, pads, expanders and the access trace")
        ->type_name("FILE")
        ->check(path);
    boot->add_option("--backend", options.backend,
                     "Where the module runs: image (the real XIP image in the emulator, default) "
                     "or host (the module's host build)")
        ->type_name("BACKEND")
        ->check(CLI::IsMember({"host", "image"}));
    // The default marker appears in the help text only; the error message and the type name list
    // the bare addresses.
    boot->add_option("--image-base", options.imageBase,
                     "Which XIP copy the image backend runs: " + XipBasesText(" or ", " (default)"))
        ->type_name("ADDRESS")
        ->check(CLI::Validator(
            [](std::string& text) {
                char* end = nullptr;
                // Base 0 lets the prefix choose the radix, so 0xFFD1A920 and 4291930400 name the
                // same copy. An empty argument parses as 0 and an overflowing one as ULONG_MAX;
                // neither is a known base, so both are refused.
                const unsigned long base = std::strtoul(text.c_str(), &end, 0);
                // The whole text has to be consumed: 0xFFD1A920 followed by a stray letter stops
                // before the terminator and is refused.
                const bool known =
                    *end == '\0' && std::ranges::find(vboard::MODULE_XIP_BASES, base) !=
                                        std::end(vboard::MODULE_XIP_BASES);
                return known ? std::string() : "expected " + XipBasesText(" or ") + ", got " + text;
            },
            XipBasesText("|")));
    boot->add_option("--image-dir", options.imageDir,
                     "Where the image build's outputs are (default: build/image beside bin/)")
        ->type_name("DIR")
        ->check(path);
    boot->add_option("--fv", options.volumeFile,
                     "Find the module in this firmware volume (lying at 0xFFD1A000) as the "
                     "foundation would, and run the PEIM image there (image backend)")
        ->type_name("FILE")
        ->check(path);
    boot->footer(
        "Exit status: 0 the boot completed (a recorded platform reset included), 1 internal\n"
        "error, 2 bad arguments (an empty path, --image-base with --backend host), scenario\n"
        "file, trace file or page file (one that is the scenario or cannot be written; one\n"
        "message on stderr), 3 the boot recorded defects.");

    MatrixOptions matrixOptions;
    CLI::App* matrix = app.add_subcommand(
        "matrix", "Boot every scenario of a folder and the built-in set on both backends");
    // The same path validator is passed on, so these commands can refuse empty paths with the same
    // message.
    AddMatrixOptions(*matrix, matrixOptions, path);
    DiffOptions diffOptions;
    CLI::App* diff = app.add_subcommand("diff", "Boot two scenarios and show what differs");
    AddDiffOptions(*diff, diffOptions, path);
    std::string volumeFile;
    CLI::App* fv = app.add_subcommand("fv", "Firmware volumes.");
    // Choosing fv without list is a parse error, so a successful parse of fv implies that fvList
    // was parsed too and cannot fall through to boot.
    fv->require_subcommand(1, 1);
    CLI::App* fvList =
        fv->add_subcommand("list", "List a volume's files and sections and check every checksum.");
    fvList->add_option("FILE", volumeFile, "Firmware volume file")->required()->check(path);
    fvList->footer("Exit status: 0 every checksum and state valid, 2 the file cannot be read or\n"
                   "is no firmware volume, 3 a checksum or file state is wrong.");

    // Parsing has its own try block so that a bad argument ends with EXIT_BAD_INPUT and not as an
    // internal error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        WriteErrorLine(std::cerr, std::string(error.what()) + " (see boardinit-sim --help)");
        return EXIT_BAD_INPUT;
    }

    try {
        if (matrix->parsed()) {
            // Set here and not by an option: progress is asked for only when stderr is a terminal,
            // so it stays off when stderr goes to a file or pipe.
            matrixOptions.progress = isatty(STDERR_FILENO) != 0;
            return RunMatrix(matrixOptions, std::cout, std::cerr);
        }
        if (diff->parsed()) {
            return RunDiff(diffOptions, std::cout, std::cerr);
        }
        if (fvList->parsed()) {
            return RunFvList(volumeFile, std::cout, std::cerr);
        }
        // No check is needed: matrix, diff and fv have returned by now, which leaves boot.
        return RunBoot(options, std::cout, std::cerr);
    } catch (const std::exception& error) {
        // Exceptions that escape a command end here with one line on stderr and a status of their
        // own, instead of terminating the process.
        WriteErrorLine(std::cerr, std::string("internal error: ") + error.what());
        return EXIT_INTERNAL_ERROR;
    }
}
