// The RTC's CMOS RAM through its standard index and data ports.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint16_t CMOS_INDEX_PORT = 0x70;
inline constexpr uint16_t CMOS_DATA_PORT = 0x71;

// One index write, then one data access.
uint8_t CmosReadByte(uint8_t index);
void CmosWriteByte(uint8_t index, uint8_t value);

// The 16-bit sum (modulo 65536) of the bytes at first .. end - 1; 0, reading nothing, when
// first >= end.
uint16_t CmosByteSum(uint8_t first, uint8_t end);
// Stores CmosByteSum(first, end) big-endian after the summed range: high byte at `end`, low
// byte at `end + 1`.
void UpdateCmosChecksum(uint8_t first, uint8_t end);

// The same two banks through the second pair of ports: 0x74/0x75 reach the standard bank
// without touching the NMI-disable bit that a write to 0x70 carries, 0x76/0x77 the upper bank
// (RAM bytes 0x80..0xFF by the index's low seven bits).
inline constexpr uint16_t CMOS_ALIAS_INDEX_PORT = 0x74;
inline constexpr uint16_t CMOS_ALIAS_DATA_PORT = 0x75;
inline constexpr uint16_t CMOS_UPPER_INDEX_PORT = 0x76;
inline constexpr uint16_t CMOS_UPPER_DATA_PORT = 0x77;

// One index write to `indexPort`, then one read of `dataPort`.
uint8_t CmosReadByteThrough(uint16_t indexPort, uint16_t dataPort, uint8_t index);
