// The SMBus services the memory-initialisation code calls through MemoryInitCallbacks: byte and
// word data reads and writes on the PCH's SMBus host controller (bus 0 device 31 function 4),
// all four thin front ends of SmbusExecute.
//
// The address word: bits 0-7 the slave address byte as sent on the bus (bit 0 the read bit),
// bits 8-15 the command byte, bit 22 packet error checking. Each service stores its outcome
// through `status` when it is not null and returns the 16-bit data word read back after the
// transaction (host data 1 << 8 | host data 0), or its data argument when the controller was
// not ready.
//
// The controller's I/O base and enables are not programmed here: whoever runs before the memory
// code (board identification, the PCH initialisation) leaves them set up.
#pragma once

#include "core/BitField.h"
#include "core/BoundedWait.h"
#include "pi/PiTypes.h"

inline constexpr BitField SMBUS_ADDRESS_SLAVE{7, 0};
inline constexpr BitField SMBUS_ADDRESS_COMMAND{15, 8};
inline constexpr BitField SMBUS_ADDRESS_PEC = Bit(22);
inline constexpr uint32_t SMBUS_ADDRESS_READ = 1u << 0;

// Host controller registers, from its I/O base.
inline constexpr uint16_t SMBUS_HOST_STATUS = 0x0;
inline constexpr uint16_t SMBUS_HOST_CONTROL = 0x2;
inline constexpr uint16_t SMBUS_HOST_COMMAND = 0x3;
inline constexpr uint16_t SMBUS_TRANSMIT_ADDRESS = 0x4;
inline constexpr uint16_t SMBUS_HOST_DATA0 = 0x5;
inline constexpr uint16_t SMBUS_HOST_DATA1 = 0x6;
inline constexpr uint16_t SMBUS_AUX_STATUS = 0xC;
inline constexpr uint16_t SMBUS_AUX_CONTROL = 0xD;

// Host status bits (write 1 to clear).
inline constexpr uint8_t SMBUS_STATUS_HOST_BUSY = 1u << 0;
inline constexpr uint8_t SMBUS_STATUS_INTERRUPT = 1u << 1;
inline constexpr uint8_t SMBUS_STATUS_DEVICE_ERROR = 1u << 2;
inline constexpr uint8_t SMBUS_STATUS_BUS_ERROR = 1u << 3;
inline constexpr uint8_t SMBUS_STATUS_FAILED = 1u << 4;
inline constexpr uint8_t SMBUS_STATUS_IN_USE = 1u << 6;
inline constexpr uint8_t SMBUS_STATUS_BYTE_DONE = 1u << 7;
inline constexpr uint8_t SMBUS_STATUS_CLEAR_ALL = 0xFF;
// Any of these ends the wait for a transaction.
inline constexpr uint8_t SMBUS_STATUS_TRANSACTION_ENDED =
    SMBUS_STATUS_INTERRUPT | SMBUS_STATUS_DEVICE_ERROR | SMBUS_STATUS_BUS_ERROR |
    SMBUS_STATUS_FAILED | SMBUS_STATUS_BYTE_DONE;
inline constexpr uint8_t SMBUS_STATUS_ERRORS =
    SMBUS_STATUS_DEVICE_ERROR | SMBUS_STATUS_BUS_ERROR | SMBUS_STATUS_FAILED;
static_assert(SMBUS_STATUS_TRANSACTION_ENDED == 0x9E && SMBUS_STATUS_ERRORS == 0x1C);

inline constexpr uint8_t SMBUS_AUX_STATUS_CRC_ERROR = 1u << 0;
inline constexpr uint8_t SMBUS_AUX_CONTROL_AUTO_PEC = 1u << 0;

// Host control values: the protocol code, plus PEC, plus start.
inline constexpr uint8_t SMBUS_PROTOCOL_BYTE_DATA = 0x08;
inline constexpr uint8_t SMBUS_PROTOCOL_WORD_DATA = 0x0C;
inline constexpr uint8_t SMBUS_PROTOCOL_PEC = 0x80;
inline constexpr uint8_t SMBUS_CONTROL_START = 0x40;

// The flag bits below the controller's I/O base in its configuration register 0x20.
inline constexpr uint32_t SMBUS_IO_BASE_FLAGS = 0x1F;

// The wait for a started transaction to end. A conforming SMBus target releases the bus within
// the SMBus time-out of 35 ms (25 ms of clock stretching per transaction at most); a transaction
// with PEC at 100 kHz takes under 1 ms. The bound gives at least 50 ms (5000 status reads 10 us
// apart, each read itself a microsecond on the LPC side) before the transaction counts as hung
// with STATUS_TIMEOUT.
inline constexpr WaitBound SMBUS_COMPLETION_WAIT{5000, 10};

uint32_t GetSmbusIoBase();
// One byte- or word-data transaction: `protocol` is SMBUS_PROTOCOL_BYTE_DATA or _WORD_DATA,
// the address word as the services take it, `data` the bytes to send (ignored by a read).
uint16_t SmbusExecute(uint8_t protocol, uint32_t addressWord, uint32_t data, StatusCode* status);

uint16_t SmbusReadByte(uint32_t addressWord, StatusCode* status);
uint16_t SmbusReadWord(uint32_t addressWord, StatusCode* status);
uint16_t SmbusWriteByte(uint32_t addressWord, uint32_t value, StatusCode* status);
uint16_t SmbusWriteWord(uint32_t addressWord, uint32_t value, StatusCode* status);
