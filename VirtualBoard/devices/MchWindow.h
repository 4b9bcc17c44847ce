// The memory controller's register window (MCHBAR), 32 KiB at 0xFED10000, where the boot block
// placed it before this module runs. Of its registers the board models the 64-bit sticky
// scratch-pad at 0x5D10, through which the firmware tells the memory code about this boot (the
// flash-update mark); every other register is reserved space: it reads 0 and ignores writes.
#pragma once

#include "bus/Bus.h"
#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t MCH_WINDOW_BASE = 0xFED10000;
inline constexpr uint32_t MCH_WINDOW_SIZE = 0x8000;
inline constexpr uint32_t MCH_SCRATCH_PAD = 0x5D10;

class MchWindow : public RegisterBlock {
public:
    MchWindow();

    void Attach(Bus& bus);
};

} // namespace vboard
