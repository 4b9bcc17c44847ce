// boardinit-sim: boots BoardInitPei on the virtual board and reports what it did.
#include "BootCommand.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    using namespace vboard;

    CLI::App app{"Boots BoardInitPei on the virtual board and reports what the module did.",
                 "boardinit-sim"};
    app.require_subcommand(1, 1);

    BootOptions options;
    CLI::App* boot = app.add_subcommand(
        "boot", "Boot the module for a scenario (the built-in default scenario without a file).");
    boot->add_option("scenario", options.scenarioFile, "Scenario file (TOML)")
        ->type_name("SCENARIO.toml");
    boot->add_flag("--json", options.json, "Print the report as one JSON object");
    boot->add_option("--trace", options.traceFile,
                     "Write every hardware access to FILE, one JSON object per line")
        ->type_name("FILE");
    boot->add_option("--backend", options.backend, "Where the module runs: host (default) or image")
        ->type_name("BACKEND")
        ->check(CLI::IsMember({"host", "image"}));
    boot->footer(
        "Exit status: 0 the boot completed (a recorded platform reset included), 1 internal\n"
        "error, 2 bad arguments, scenario file or trace file (one message on stderr),\n"
        "3 the boot recorded defects.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::cerr << "boardinit-sim: " << error.what() << " (see boardinit-sim --help)\n";
        return EXIT_BAD_INPUT;
    }

    try {
        return RunBoot(options, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "boardinit-sim: internal error: " << error.what() << '\n';
        return EXIT_INTERNAL_ERROR;
    }
}
