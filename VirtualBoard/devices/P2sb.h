// The primary-to-sideband bridge, bus 0 device 31 function 1: the sideband window's BAR (0x10,
// 16 MiB aligned, upper half at 0x14) and memory-space enable. The bus decodes the sideband window
// at 0xFD000000 from power-on whatever the BAR holds: the module places it there first thing, and
// the board keeps what was programmed for the report and the tests.
#pragma once

#include "devices/PciConfigSpace.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t P2SB_DEVICE = 31;
inline constexpr uint8_t P2SB_FUNCTION = 1;
inline constexpr uint32_t P2SB_SIDEBAND_BAR = 0x10;

class P2sb : public PciConfigSpace {
public:
    P2sb(uint16_t deviceId, uint8_t revisionId);
};

} // namespace vboard
