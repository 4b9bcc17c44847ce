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
