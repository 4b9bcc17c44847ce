// The operating system's request to clear memory on this boot: the TCG memory-overwrite-request
// control variable, with a flag in CMOS as the fall-back the memory configuration reads when
// the variable holds no request.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

// Bit 0 of the variable's first byte: clear memory before the OS sees it.
inline constexpr BitField MEMORY_OVERWRITE_REQUEST_CLEAR = Bit(0);
// The CMOS fall-back: bit 0 of index 0x40, covered by the checksum of 0x40..0x6D at 0x6E/0x6F.
inline constexpr uint8_t CMOS_MEMORY_OVERWRITE_INDEX = 0x40;
inline constexpr BitField CMOS_MEMORY_OVERWRITE_REQUEST = Bit(0);
inline constexpr uint8_t CMOS_CHECKSUM_FIRST = 0x40;
inline constexpr uint8_t CMOS_CHECKSUM_INDEX = 0x6E;

// Reads the whole variable into a new pool buffer (not zeroed) and points `*data` at it.
// On any failure `*data` is null: 0x80000002 for a null `data`, the LocatePpi status without
// the variable PPI, 0x80000009 when the buffer cannot be allocated, otherwise the variable
// read's status. A variable without any data byte holds no request: 0x8000000E.
[[nodiscard]] StatusCode ReadMemoryOverwriteRequest(void** data);
