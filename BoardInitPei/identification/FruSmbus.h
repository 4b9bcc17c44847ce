// Reading the FRU EEPROM through the PCH SMBus host controller's I2C-read command, at the fixed
// I/O base board identification places the controller at.
#pragma once

#include "core/PciHeader.h"
#include "pi/PiTypes.h"

// The SMBus function's I/O BAR and host configuration register.
inline constexpr uint32_t SMBUS_REG_IO_BASE = PCI_REG_BAR4;
inline constexpr uint32_t SMBUS_REG_HOST_CONFIG = 0x40;
inline constexpr uint16_t FRU_SMBUS_IO_BASE = 0xEFA0;

// Bounds every wait on the controller: about 10 s at 10 us per attempt.
inline constexpr uint32_t SMBUS_POLL_LIMIT = 1000000;
inline constexpr uint32_t SMBUS_POLL_STALL_US = 10;

// Reads `count` bytes from EEPROM offset `offset` on into `buffer[0..count-1]`. STATUS_TIMEOUT
// when the controller never became idle or a byte never arrived (that byte and the ones after it
// keep what the buffer held), STATUS_DEVICE_ERROR when the EEPROM did not answer. A `count` of 0
// reads nothing and touches no register: it would start a transaction that nothing ends.
[[nodiscard]] StatusCode SmbusI2cRead(uint8_t offset, uint8_t count, uint8_t* buffer);
