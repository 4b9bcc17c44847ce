// The LPC bridge, bus 0 device 31 function 0: the PCH's identity (device and revision id) and
// the legacy decodes the module opens.
#pragma once

#include "devices/PciConfigSpace.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t LPC_DEVICE = 31;
inline constexpr uint8_t LPC_FUNCTION = 0;

inline constexpr uint32_t LPC_IO_DECODE = 0x80;
inline constexpr uint32_t LPC_IO_ENABLES = 0x82;
inline constexpr uint32_t LPC_GENERIC_RANGE0 = 0x84; // four 32-bit ranges up to 0x90
inline constexpr uint32_t LPC_BIOS_DECODE = 0xD8;

class Lpc : public PciConfigSpace {
public:
    Lpc(uint16_t deviceId, uint8_t revisionId);
};

} // namespace vboard
