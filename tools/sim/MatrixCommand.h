// `boardinit-sim matrix`: boots every scenario of a folder and the built-in set on both backends,
// several at a time, and tabulates each boot and whether the backends agreed.
#pragma once

#include <ostream>
#include <string>

namespace sim {

// The folder the matrix boots when none is given: the repository's examples, as the tool is run
// from the repository's top. A default folder that does not exist leaves the built-in set alone.
inline constexpr const char* DEFAULT_MATRIX_FOLDER = "scenarios";

struct MatrixOptions {
    std::string folder; // empty: DEFAULT_MATRIX_FOLDER, when it exists
    bool builtIn = true;
    unsigned jobs = 0; // boots at a time; 0: one per hardware thread
    bool json = false;
    bool progress = false; // a progress bar on `err` (the caller knows whether it is a terminal)
    std::string imageDir;  // empty: DefaultImageDir()
};

// Exit status: EXIT_BOOT_COMPLETED when every boot completed without defects and the backends
// agreed on each, EXIT_BOOT_DEFECTS otherwise, EXIT_BAD_INPUT for a folder or scenario file that
// cannot be read, EXIT_INTERNAL_ERROR when a boot could not run (the table still printed).
int RunMatrix(const MatrixOptions& options, std::ostream& out, std::ostream& err);

} // namespace sim
