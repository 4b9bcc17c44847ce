// Comparing two boots of one scenario the way the two backends must agree: the same trace record
// for record, and the same report once addresses are normalised (a pool address as its pool
// offset, a code address as the function it names, the hand-off HOB's memory bounds as offsets
// from the bottom of PEI memory, a defect's instruction address as the function it names); the
// waits the bus found, with the functions that polled; the memory policy field by field, its
// pool and code pointers as what they point to.
#pragma once

#include "compare/BackendBoot.h"

#include <string>
#include <vector>

namespace vboard {

// One line per difference, empty when the boots agree. A list whose lengths differ is one
// difference and its entries are not compared; the trace reports its first differing record.
std::vector<std::string> BootDifferences(const Booted& a, const Booted& b);

} // namespace vboard
