// Guest routines of an exact instruction sequence, for checking the instruction count.
#pragma once

#include <cstdint>

namespace guest {

// RDTSC, four NOPs, RET: six instructions.
uint64_t TscThenNops();
// RDRAND, two NOPs, RET: four instructions.
uint32_t RdRandThenNops();

} // namespace guest
