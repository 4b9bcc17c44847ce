// The command line of `boardinit-sim matrix` (main.cpp only: it needs CLI11).
#pragma once

#include "MatrixCommand.h"

#include <CLI/CLI.hpp>

namespace sim {

// Binds the command line to `options` by reference: the values are written while CLI11 parses, so
// `options` must outlive the parse. An option that is not given leaves its field untouched, which
// is how empty strings and zero jobs come to mean "use the default". The progress field has no
// option here.
inline void AddMatrixOptions(CLI::App& matrix, MatrixOptions& options, const CLI::Validator& path) {
    matrix
        .add_option("folder", options.folder,
                    std::string("Folder of scenario files (TOML; default: ") +
                        DEFAULT_MATRIX_FOLDER + " in the working directory, when there is one)")
        ->type_name("DIR")
        ->check(path);
    // A callback, because the flag is negative and the field positive; it runs only when the flag
    // is given.
    matrix.add_flag_callback(
        "--no-built-in", [&options] { options.builtIn = false; },
        "Boot only the folder's scenarios, not the built-in set (every board name, strap case, "
        "boot path and PCH series)");
    // The check refuses an explicit 0, so zero jobs can only mean that the option was left out.
    matrix
        .add_option("--jobs,-j", options.jobs,
                    "Scenarios booted at a time (default: one per "
                    "hardware thread)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    matrix.add_flag("--json", options.json, "Print the matrix as one JSON object");
    matrix
        .add_option("--image-dir", options.imageDir,
                    "Where the image build's outputs are (default: build/image beside bin/)")
        ->type_name("DIR")
        ->check(path);
    matrix.footer("Each scenario boots on the image backend (the first XIP copy) and on the host\n"
                  "build, which must agree. A progress bar shows on stderr when it is a terminal.\n"
                  "Exit status: 0 every boot completed without defects and the backends agreed,\n"
                  "1 a boot could not run, 2 bad arguments or a scenario file that cannot be\n"
                  "read, 3 a boot recorded defects or the backends disagreed.");
}

} // namespace sim
