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
inline constexpr uint32_t LPC_GENERIC_RANGE_COUNT = 4;
inline constexpr uint32_t LPC_BIOS_DECODE = 0xD8;

// A generic I/O range: enable (bit 0), base (bits 15:2) and the address bits it ignores (23:18).
inline constexpr uint32_t LPC_GENERIC_RANGE_ENABLE = 1u << 0;
inline constexpr uint32_t LPC_GENERIC_RANGE_BASE = 0x3FFFu << 2;
inline constexpr uint32_t LPC_GENERIC_RANGE_ADDRESS_MASK = 0x3Fu << 18;
inline constexpr uint32_t LPC_GENERIC_RANGE_WRITABLE =
    LPC_GENERIC_RANGE_ENABLE | LPC_GENERIC_RANGE_BASE | LPC_GENERIC_RANGE_ADDRESS_MASK;
static_assert(LPC_GENERIC_RANGE_WRITABLE == 0x00FCFFFD);
// COM A/B, LPT and FDD range selects.
inline constexpr uint16_t LPC_IO_DECODE_WRITABLE = 0x1377;
// Fixed-range enables: serial, parallel and floppy ports, then the KBC, microcontroller and
// Super I/O configuration ports.
inline constexpr uint16_t LPC_IO_ENABLES_WRITABLE = 0x3F0F;
// The BIOS decode enable, alike on the LPC bridge, its DMI copy and the SPI function: every BIOS
// range decoded from power-on; bits 5:4 are reserved.
inline constexpr uint16_t BIOS_DECODE_RANGES = 0xFFCF;

class Lpc : public PciConfigSpace {
public:
    Lpc(uint16_t deviceId, uint8_t revisionId);
};

} // namespace vboard
