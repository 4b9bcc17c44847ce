// Reading SPD EEPROMs for the memory-initialisation code (ReadSpd in MemoryInitServices.h): byte
// by byte over the SMBus, selecting the page of a DDR4 part (JEDEC EE1004: a write to 8-bit
// address 0x6C sets page 0, to 0x6E page 1, for every EE1004 on the bus) whenever the next byte
// lies in the other page.
#pragma once

#include "pi/PiTypes.h"

// The SPD device image: 512 bytes, byte 2 the DRAM type.
inline constexpr uint32_t SPD_IMAGE_BYTES = 512;
inline constexpr uint32_t SPD_PAGE_SHIFT = 8;
inline constexpr uint32_t SPD_DRAM_TYPE = 2;
inline constexpr uint32_t SPD_PAGE_SELECT_0 = 0x6C;
inline constexpr uint32_t SPD_PAGE_SELECT_1 = 0x6E;
inline constexpr uint8_t SPD_PAGE_UNKNOWN = 0xFF;
// The one byte that is read twice; the second value is kept.
inline constexpr uint32_t SPD_BYTE_READ_TWICE = 336;

// DRAM type codes of SPD byte 2.
inline constexpr uint8_t SPD_TYPE_DDR3 = 0x0B;
inline constexpr uint8_t SPD_TYPE_DDR4 = 0x0C;
inline constexpr uint8_t SPD_TYPE_LPDDR3 = 0x0F;
inline constexpr uint8_t SPD_TYPE_BUILTIN = 0xF1; // the built-in image's code, read as LPDDR3

// The extreme-memory-profile header: DDR3 at byte 176 (revision 0x12 or 0x13 at 179), DDR4 at
// byte 384 (revision 0x20 at 387).
inline constexpr uint16_t DDR3_PROFILE_HEADER = 176;
inline constexpr uint32_t DDR3_PROFILE_REVISION = 179;
inline constexpr uint8_t DDR3_PROFILE_REVISION_MASK = 0xFE;
inline constexpr uint8_t DDR3_PROFILE_REVISION_1X = 0x12;
inline constexpr uint16_t DDR4_PROFILE_HEADER = 384;
inline constexpr uint32_t DDR4_PROFILE_REVISION = 387;
inline constexpr uint8_t DDR4_PROFILE_REVISION_20 = 0x20;

// Reads SPD bytes offset .. offset + length - 1 of the device at 8-bit SMBus address `address`
// into destination[0 .. length - 1], selecting pages through `pageState` (SPD_PAGE_UNKNOWN when
// no page is known yet). STATUS_DEVICE_ERROR for a null destination or a range reaching byte 511
// (which is therefore never readable); otherwise 0, also when a byte's read failed: that byte
// reads as 0 and the rest of the range keeps what it held.
[[nodiscard]] StatusCode ReadSpdRange(uint8_t address, uint8_t* destination, uint32_t offset,
                                      uint32_t length, uint8_t* pageState);
// After a mode-0 row starting at `start`: 1 to go on, 0 to stop. A profile header that is not
// there (wrong revision byte) is cleared from the buffer, so the memory code sees none.
[[nodiscard]] uint32_t CheckProfileHeader(uint8_t* buffer, uint32_t start);
