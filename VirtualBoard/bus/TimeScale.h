// Converting virtual time to the ticks of a fixed-frequency counter (TSC, ACPI PM timer).
#pragma once

#include <cstdint>

namespace vboard {

// floor(ns × hz / 10^9), exact for every ns and hz: the i686 host has no 128-bit integers, so
// both operands are split at 10^9 and every partial product stays below 2^64.
constexpr uint64_t TicksAt(uint64_t ns, uint64_t hz) {
    constexpr uint64_t NS_PER_S = 1'000'000'000;
    const uint64_t seconds = ns / NS_PER_S;
    const uint64_t subsecondNs = ns % NS_PER_S;
    return seconds * hz + subsecondNs * (hz / NS_PER_S) + subsecondNs * (hz % NS_PER_S) / NS_PER_S;
}

} // namespace vboard
