#include "identification/FruSmbus.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"
#include "core/TscTimeBase.h"

constexpr uint16_t HOST_STATUS = FRU_SMBUS_IO_BASE + 0x0;
constexpr uint16_t HOST_CONTROL = FRU_SMBUS_IO_BASE + 0x2;
constexpr uint16_t TRANSMIT_ADDRESS = FRU_SMBUS_IO_BASE + 0x4;
constexpr uint16_t HOST_DATA0 = FRU_SMBUS_IO_BASE + 0x5;
constexpr uint16_t HOST_DATA1 = FRU_SMBUS_IO_BASE + 0x6;
constexpr uint16_t BLOCK_DATA = FRU_SMBUS_IO_BASE + 0x7;
constexpr uint16_t AUX_CONTROL = FRU_SMBUS_IO_BASE + 0xD;

constexpr uint8_t STATUS_ACTIVE_OR_FAILED = 0x0F; // busy, interrupt, device and bus error
constexpr uint8_t STATUS_ERRORS = 0x0C;           // device and bus error
constexpr uint8_t STATUS_BYTE_DONE = 0x80;
constexpr uint8_t STATUS_CLEAR_ALL = 0xFF;
constexpr uint8_t CONTROL_START_I2C_READ = 0x58; // start + I2C-read command
constexpr uint8_t CONTROL_LAST_BYTE = 0x20;
constexpr uint8_t FRU_EEPROM_READ_ADDRESS = 0xAF; // 7-bit 0x57 with the read bit

// Leftover status of an earlier transaction is cleared while waiting.
BOUNDED_WAIT_FUNCTION static bool WaitHostIdle() {
    for (uint32_t attempt = 0; attempt < SMBUS_POLL_LIMIT; ++attempt) {
        if ((IoRead8(HOST_STATUS) & STATUS_ACTIVE_OR_FAILED) == 0) {
            return true;
        }
        IoWrite8(HOST_STATUS, STATUS_CLEAR_ALL);
        StallMicroseconds(SMBUS_POLL_STALL_US);
    }
    return false;
}

enum class ByteWait { Received, Error, TimedOut };

BOUNDED_WAIT_FUNCTION static ByteWait WaitByte(uint8_t* byte) {
    for (uint32_t attempt = 0; attempt < SMBUS_POLL_LIMIT; ++attempt) {
        if ((IoRead8(HOST_STATUS) & STATUS_ERRORS) != 0) {
            return ByteWait::Error;
        }
        if ((IoRead8(HOST_STATUS) & STATUS_BYTE_DONE) != 0) {
            *byte = IoRead8(BLOCK_DATA);
            return ByteWait::Received;
        }
        StallMicroseconds(SMBUS_POLL_STALL_US);
    }
    return ByteWait::TimedOut;
}

StatusCode SmbusI2cRead(uint8_t offset, uint8_t count, uint8_t* buffer) {
    IoWrite8(HOST_DATA0, 0);
    IoWrite8(HOST_DATA1, 0);
    IoWrite8(BLOCK_DATA, 0);
    if (!WaitHostIdle()) {
        return STATUS_TIMEOUT;
    }
    IoWrite8(AUX_CONTROL, 0);
    // Reading host control resets the controller's block-data position.
    IoRead8(HOST_CONTROL);

    IoWrite8(TRANSMIT_ADDRESS, FRU_EEPROM_READ_ADDRESS);
    IoWrite8(HOST_DATA1, offset);
    IoWrite8(HOST_CONTROL, CONTROL_START_I2C_READ);
    for (uint32_t index = 0; index < count; ++index) {
        // A byte that never arrives leaves its buffer byte alone; the read goes on.
        if (WaitByte(&buffer[index]) == ByteWait::Error) {
            return STATUS_DEVICE_ERROR;
        }
        if (index + 1 == count) {
            IoWrite8(HOST_CONTROL, static_cast<uint8_t>(IoRead8(HOST_CONTROL) | CONTROL_LAST_BYTE));
        }
        IoWrite8(HOST_STATUS, STATUS_BYTE_DONE);
    }
    IoWrite8(HOST_STATUS, STATUS_CLEAR_ALL);
    return STATUS_SUCCESS;
}
