// `boardinit-sim diff`: boots two scenarios on one backend and shows what the second boot did
// differently: PPIs, HOBs, published record fields by name, register writes by device, POST
// codes, boot mode, defects and virtual time.
#pragma once

#include <ostream>
#include <string>

namespace sim {

struct DiffOptions {
    std::string before; // scenario file A
    std::string after;  // scenario file B
    std::string backend = "image";
    bool json = false;
    std::string imageDir; // empty: DefaultImageDir()
};

// Exit status: EXIT_BOOT_COMPLETED when both boots ran (whether or not they differ),
// EXIT_BAD_INPUT for a scenario file that cannot be read or a module image that cannot be loaded.
int RunDiff(const DiffOptions& options, std::ostream& out, std::ostream& err);

} // namespace sim
