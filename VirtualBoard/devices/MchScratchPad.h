// The memory controller's 64-bit sticky scratch-pad at MCHBAR + 0x5D10, through which the
// firmware tells the memory code about this boot (the flash-update mark). It powers on as 0 and
// keeps whatever is written; it lives in the MCH window of MchRegisters.h.
#pragma once

#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t MCH_SCRATCH_PAD = 0x5D10;

inline void DefineMchScratchPad(RegisterBlock& mch) {
    mch.Define(MCH_SCRATCH_PAD, 64, 0, ~uint64_t{0});
}

} // namespace vboard
