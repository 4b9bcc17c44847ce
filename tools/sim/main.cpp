// boardinit-sim: boots BoardInitPei on the virtual board and reports what it did.
#include "BootCommand.h"
#include "image/ImageBackend.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace vboard;

    CLI::App app{"Boots BoardInitPei on the virtual board and reports what the module did.",
                 "boardinit-sim"};
    app.require_subcommand(1, 1);

    // An empty path names no file: refused rather than read as "not given".
    const CLI::Validator path(
        [](const std::string& text) {
            return text.empty() ? std::string("expected a path, got an empty argument")
                                : std::string();
        },
        "PATH");

    const std::string firstBase = fmt::format("0x{:08X}", MODULE_XIP_BASES[0]);
    const std::string secondBase = fmt::format("0x{:08X}", MODULE_XIP_BASES[1]);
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
    boot->add_option("--backend", options.backend,
                     "Where the module runs: image (the real XIP image in the emulator, default) "
                     "or host (the module's host build)")
        ->type_name("BACKEND")
        ->check(CLI::IsMember({"host", "image"}));
    boot->add_option("--image-base", options.imageBase,
                     "Which XIP copy the image backend runs: " + firstBase + " (default) or " +
                         secondBase)
        ->type_name("ADDRESS")
        ->check(CLI::Validator(
            [&](std::string& text) {
                char* end = nullptr;
                const unsigned long base = std::strtoul(text.c_str(), &end, 0);
                const bool known = *end == '\0' && std::ranges::find(MODULE_XIP_BASES, base) !=
                                                       std::end(MODULE_XIP_BASES);
                return known ? std::string()
                             : "expected " + firstBase + " or " + secondBase + ", got " + text;
            },
            firstBase + "|" + secondBase));
    boot->add_option("--image-dir", options.imageDir,
                     "Where the image build's outputs are (default: build/image beside bin/)")
        ->type_name("DIR")
        ->check(path);
    boot->footer(
        "Exit status: 0 the boot completed (a recorded platform reset included), 1 internal\n"
        "error, 2 bad arguments (an empty path, --image-base with --backend host), scenario\n"
        "file or trace file (one that is the scenario or cannot be written; one message on\n"
        "stderr), 3 the boot recorded defects.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        WriteErrorLine(std::cerr, std::string(error.what()) + " (see boardinit-sim --help)");
        return EXIT_BAD_INPUT;
    }

    try {
        return RunBoot(options, std::cout, std::cerr);
    } catch (const std::exception& error) {
        WriteErrorLine(std::cerr, std::string("internal error: ") + error.what());
        return EXIT_INTERNAL_ERROR;
    }
}
