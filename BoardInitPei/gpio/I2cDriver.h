// A minimal driver for the PCH's serial-I/O I2C host controllers: write-only, four bytes per
// transaction, standard speed.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t SERIAL_IO_I2C_CONTROLLERS = 11;
inline constexpr uint32_t I2C_WRITE_LENGTH = 4;
// How long one transaction may take, in TSC ticks.
inline constexpr uint64_t I2C_TSC_DEADLINE = 1'600'000'000;

// BAR0 of controller `index` when its function answers with PCH_VENDOR_ID, else the controller's
// default base. An index past the controllers has no base (0), and neither has a controller whose
// BAR0 is unassigned (0 once its flag bits are cleared) or a 64-bit BAR0 placed above 4 GiB.
uint32_t GetSerialIoI2cBase(uint32_t index);
// One write of four bytes to the 7-bit `address`, with a stop after the last. STATUS_DEVICE_ERROR
// for a base of 0 (no access is made: low memory holds no controller), an absent controller or a
// target that does not acknowledge; STATUS_TIMEOUT past the deadline, and when the controller
// never reports disabled after the bytes went out. The controller is left disabled (or asked to
// be), except after a time-out while enabling it.
[[nodiscard]] StatusCode I2cWrite4(uint32_t base, uint8_t address,
                                   const uint8_t (&bytes)[I2C_WRITE_LENGTH]);
