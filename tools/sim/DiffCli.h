// The command line of `boardinit-sim diff` (main.cpp only: it needs CLI11).
#pragma once

#include "DiffCommand.h"

#include <CLI/CLI.hpp>

namespace sim {

// CLI11 writes the parsed values through references into options, so options must outlive the
// parse. An option left out keeps the default set in DiffOptions.
inline void AddDiffOptions(CLI::App& diff, DiffOptions& options, const CLI::Validator& path) {
    diff.add_option("before", options.before, "The first scenario file (TOML)")
        ->type_name("A.toml")
        ->required()
        ->check(path);
    diff.add_option("after", options.after, "The scenario file compared with it")
        ->type_name("B.toml")
        ->required()
        ->check(path);
    // A wrong name is refused during parsing; RunDiff tests it again for callers that fill
    // DiffOptions themselves.
    diff.add_option("--backend", options.backend,
                    "Where both boots run: image (the first XIP copy, default) or host")
        ->type_name("BACKEND")
        ->check(CLI::IsMember({"host", "image"}));
    diff.add_flag("--json", options.json, "Print the differences as one JSON object");
    // The same validator serves the two scenario files and this directory, so it has to accept
    // both kinds of path. Without the option the string stays empty and RunDiff uses
    // DefaultImageDir().
    diff.add_option("--image-dir", options.imageDir,
                    "Where the image build's outputs are (default: build/image beside bin/)")
        ->type_name("DIR")
        ->check(path);
    diff.footer(
        "Shows what B's boot did differently from A's: boot mode, virtual time, POST\n"
        "codes, defects, PPIs and HOBs (- only in A, + only in B), published record\n"
        "fields by name (old → new) and register writes by device.\n"
        "Exit status: 0 both boots ran (differences or not), 1 internal error, 2 bad\n"
        "arguments, a scenario file that cannot be read or an image that cannot be loaded.");
}

} // namespace sim
