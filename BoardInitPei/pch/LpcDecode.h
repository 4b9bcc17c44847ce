// LPC decode registers (bus 0, device 31, function 0) and the operations that set them together
// with their DMI mirrors.
#pragma once

#include "core/BitField.h"
#include "pch/PchResources.h"
#include "pi/PiTypes.h"

inline constexpr uint32_t LPC_REG_IO_DECODE = 0x80;
inline constexpr uint32_t LPC_REG_IO_ENABLES = 0x82;
inline constexpr uint32_t LPC_REG_GENERIC_RANGE0 = 0x84; // four 32-bit ranges, 4 bytes apart
inline constexpr uint32_t LPC_GENERIC_RANGE_COUNT = 4;
inline constexpr uint32_t LPC_REG_BIOS_DECODE = 0xD8;

// I/O decode ranges: the COM A port in bits 2:0 (0: 0x3F8), COM B in bits 6:4 (1: 0x2F8); the
// other range selects stay at their first choice.
inline constexpr BitField LPC_IO_DECODE_COM_A{2, 0};
inline constexpr BitField LPC_IO_DECODE_COM_B{6, 4};
inline constexpr uint16_t LPC_IO_DECODE_VALUE =
    static_cast<uint16_t>(LPC_IO_DECODE_COM_A.Value(0) | LPC_IO_DECODE_COM_B.Value(1));
static_assert(LPC_IO_DECODE_VALUE == 0x0010);

// I/O enables.
inline constexpr uint16_t LPC_IO_ENABLE_COM_A = 1u << 0;
inline constexpr uint16_t LPC_IO_ENABLE_COM_B = 1u << 1;
inline constexpr uint16_t LPC_IO_ENABLE_PARALLEL = 1u << 2;
inline constexpr uint16_t LPC_IO_ENABLE_FLOPPY = 1u << 3;
inline constexpr uint16_t LPC_IO_ENABLE_GAME_LOW = 1u << 8;  // ports 0x200-0x207
inline constexpr uint16_t LPC_IO_ENABLE_GAME_HIGH = 1u << 9; // ports 0x208-0x20F
inline constexpr uint16_t LPC_IO_ENABLE_KEYBOARD = 1u << 10; // ports 0x60/0x64
// Microcontroller decode (ports 0x62/0x66), opened while the board is identified.
inline constexpr uint16_t LPC_IO_ENABLE_MICROCONTROLLER = 1u << 11;
inline constexpr uint16_t LPC_IO_ENABLE_SUPER_IO_2E = 1u << 12; // ports 0x2E/0x2F
inline constexpr uint16_t LPC_IO_ENABLE_SUPER_IO_4E = 1u << 13; // ports 0x4E/0x4F
// Serial, parallel and floppy ports, both game ports, the keyboard controller, the
// microcontroller ports and both Super I/O configuration ports.
inline constexpr uint16_t LPC_IO_ENABLES_VALUE =
    LPC_IO_ENABLE_COM_A | LPC_IO_ENABLE_COM_B | LPC_IO_ENABLE_PARALLEL | LPC_IO_ENABLE_FLOPPY |
    LPC_IO_ENABLE_GAME_LOW | LPC_IO_ENABLE_GAME_HIGH | LPC_IO_ENABLE_KEYBOARD |
    LPC_IO_ENABLE_MICROCONTROLLER | LPC_IO_ENABLE_SUPER_IO_2E | LPC_IO_ENABLE_SUPER_IO_4E;
static_assert(LPC_IO_ENABLES_VALUE == 0x3F0F && LPC_IO_ENABLE_MICROCONTROLLER == 0x0800);
// Every BIOS range below 4 GiB decoded, the two legacy F and E segments included.
inline constexpr uint16_t BIOS_DECODE_VALUE = 0xFFCF;

// ReadLpcGenericIoRanges' form of a range: base in bits 15:0, length in bytes in bits 30:16,
// enable in bit 31.
inline constexpr BitField LPC_RANGE_BASE{15, 0};
inline constexpr BitField LPC_RANGE_LENGTH{30, 16};
inline constexpr BitField LPC_RANGE_ENABLED = Bit(31);

// The board's window that the main sequence keeps open: 0x6A0 to 0x6AF.
inline constexpr uint16_t LPC_BOARD_WINDOW_BASE = 0x6A0;
inline constexpr uint16_t LPC_BOARD_WINDOW_LENGTH = 0x10;

[[nodiscard]] StatusCode SetLpcIoDecode();
// Writes the LPC I/O enables and their DMI mirror; nothing when the value is already in place.
[[nodiscard]] StatusCode SetLpcIoEnable(uint16_t value);
[[nodiscard]] StatusCode SetBiosDecodeEnable();
[[nodiscard]] StatusCode ReadLpcGenericIoRanges(uint32_t ranges[LPC_GENERIC_RANGE_COUNT]);
// Makes one generic range cover the board window, widening a range that overlaps it or taking a
// free one.
[[nodiscard]] StatusCode EnsureLpcGenericIoRange();
