// LPC decode registers (bus 0, device 31, function 0) and the operations that set them together
// with their DMI mirrors.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t LPC_DEVICE = 31;
inline constexpr uint32_t LPC_FUNCTION = 0;
inline constexpr uint32_t LPC_REG_IO_ENABLES = 0x82;
// Microcontroller decode (ports 0x62/0x66), opened while the board is identified.
inline constexpr uint16_t LPC_IO_ENABLE_MICROCONTROLLER = 0x0800;

// Writes the LPC I/O enables and their DMI mirror; nothing when the value is already in place.
StatusCode SetLpcIoEnable(uint16_t value);
