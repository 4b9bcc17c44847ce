// Comparing two boots of one scenario the way the two backends must agree: the same trace record
// for record, and the same report once addresses are normalised (a pool address as its pool
// offset, a code address as the function it names, the hand-off HOB's memory bounds as offsets
// from the bottom of PEI memory, a defect's instruction address as the function it names); the
// waits the bus found, with the functions that polled; the memory policy field by field, its
// pool and code pointers as what they point to.
#pragma once

#include "compare/BackendBoot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

// One line per difference, empty when the boots agree. A list whose lengths differ is one
// difference and its entries are not compared; the trace reports its first differing record.
std::vector<std::string> BootDifferences(const Booted& a, const Booted& b);

// A pool address as its offset from the pool base of its boot; none when `address` lies outside
// that boot's pool (null included), or the boot has no pool (a base of 0).
std::optional<uint32_t> PoolOffset(uint32_t address, uint32_t poolBase);

// A HOB's data as two boots of one scenario must agree on it: the hand-off HOB's memory bounds as
// offsets from the bottom of PEI memory, any other HOB's data as it is.
std::vector<uint8_t> NormalisedHobData(const HobRecord& hob);

} // namespace vboard
