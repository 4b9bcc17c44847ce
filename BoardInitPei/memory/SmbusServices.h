// The SMBus services the memory-initialisation code calls through MemoryInitCallbacks: byte and
// word data reads and writes on the PCH's SMBus host controller (bus 0 device 31 function 4).
//
// The address word: bits 0-7 the slave address byte as sent on the bus, bits 8-15 the command
// byte, bit 22 packet error checking. Each service stores its outcome through `status` when it
// is not null and returns the 16-bit data word read back after the transaction.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

inline constexpr BitField SMBUS_ADDRESS_SLAVE{7, 0};
inline constexpr BitField SMBUS_ADDRESS_COMMAND{15, 8};
inline constexpr BitField SMBUS_ADDRESS_PEC = Bit(22);

uint16_t SmbusReadByte(uint32_t addressWord, StatusCode* status);
uint16_t SmbusReadWord(uint32_t addressWord, StatusCode* status);
uint16_t SmbusWriteByte(uint32_t addressWord, uint32_t value, StatusCode* status);
uint16_t SmbusWriteWord(uint32_t addressWord, uint32_t value, StatusCode* status);
