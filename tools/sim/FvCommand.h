// `boardinit-sim fv list FILE`: a firmware volume's files as the foundation walks them (name,
// type, size, sections, the PE32 image's base), with every checksum and file state checked.
#pragma once

#include <ostream>
#include <string>

namespace sim {

inline constexpr int EXIT_VOLUME_VALID = 0;
inline constexpr int EXIT_VOLUME_FAULTS = 3;

// Exit status: 0 every check passed; 2 the file cannot be read or is no firmware volume (one
// line on `err`); 3 a checksum or state is wrong (each fault listed on `out`).
int RunFvList(const std::string& path, std::ostream& out, std::ostream& err);

} // namespace sim
