#include "identification/FruSmbus.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"

constexpr uint16_t HOST_STATUS = FRU_SMBUS_IO_BASE + 0x0;
constexpr uint16_t HOST_CONTROL = FRU_SMBUS_IO_BASE + 0x2;
constexpr uint16_t TRANSMIT_ADDRESS = FRU_SMBUS_IO_BASE + 0x4;
constexpr uint16_t HOST_DATA0 = FRU_SMBUS_IO_BASE + 0x5;
constexpr uint16_t HOST_DATA1 = FRU_SMBUS_IO_BASE + 0x6;
constexpr uint16_t BLOCK_DATA = FRU_SMBUS_IO_BASE + 0x7;
constexpr uint16_t AUX_CONTROL = FRU_SMBUS_IO_BASE + 0xD;

// Host status bits; each is cleared by writing 1.
constexpr uint8_t SMBUS_STATUS_BUSY = 1u << 0;
constexpr uint8_t SMBUS_STATUS_INTERRUPT = 1u << 1;
constexpr uint8_t SMBUS_STATUS_DEVICE_ERROR = 1u << 2;
constexpr uint8_t SMBUS_STATUS_BUS_ERROR = 1u << 3;
constexpr uint8_t SMBUS_STATUS_BYTE_DONE = 1u << 7;
constexpr uint8_t SMBUS_STATUS_ERRORS = SMBUS_STATUS_DEVICE_ERROR | SMBUS_STATUS_BUS_ERROR;
constexpr uint8_t SMBUS_STATUS_FAILED_OR_BUSY =
    SMBUS_STATUS_BUSY | SMBUS_STATUS_INTERRUPT | SMBUS_STATUS_ERRORS;
constexpr uint8_t SMBUS_STATUS_CLEAR_ALL = 0xFF;
static_assert(SMBUS_STATUS_FAILED_OR_BUSY == 0x0F && SMBUS_STATUS_ERRORS == 0x0C);

// Host control: the command in bits 4:2, last byte in bit 5, start in bit 6.
constexpr BitField SMBUS_CONTROL_COMMAND{4, 2};
constexpr uint8_t SMBUS_COMMAND_I2C_READ = 6;
constexpr uint8_t SMBUS_CONTROL_LAST_BYTE = 1u << 5;
constexpr uint8_t SMBUS_CONTROL_START = 1u << 6;
constexpr uint8_t SMBUS_CONTROL_START_I2C_READ =
    SMBUS_CONTROL_START | SMBUS_CONTROL_COMMAND.Value(SMBUS_COMMAND_I2C_READ);
static_assert(SMBUS_CONTROL_START_I2C_READ == 0x58);

// Transmit address: the 7-bit address in bits 7:1, a read in bit 0.
constexpr BitField SMBUS_ADDRESS_TARGET{7, 1};
constexpr uint8_t SMBUS_ADDRESS_READ = 1u << 0;
constexpr uint8_t FRU_EEPROM_ADDRESS = 0x57;
constexpr uint8_t FRU_EEPROM_READ_ADDRESS =
    SMBUS_ADDRESS_TARGET.Value(FRU_EEPROM_ADDRESS) | SMBUS_ADDRESS_READ;
static_assert(FRU_EEPROM_READ_ADDRESS == 0xAF);

// Every wait on the controller: about 10 s.
constexpr WaitBound SMBUS_WAIT{SMBUS_POLL_LIMIT, SMBUS_POLL_STALL_US};

// Leftover status of an earlier transaction is cleared while waiting.
BOUNDED_WAIT_FUNCTION [[nodiscard]] static bool WaitHostIdle() {
    return PollUntil(SMBUS_WAIT, [&]() WAIT_ATTEMPT {
        if ((IoRead8(HOST_STATUS) & SMBUS_STATUS_FAILED_OR_BUSY) == 0) {
            return true;
        }
        IoWrite8(HOST_STATUS, SMBUS_STATUS_CLEAR_ALL);
        return false;
    });
}

enum class ByteWait { Received, Error, TimedOut };

BOUNDED_WAIT_FUNCTION static ByteWait WaitByte(uint8_t* byte) {
    ByteWait outcome = ByteWait::TimedOut;
    (void)PollUntil(SMBUS_WAIT, [&]() WAIT_ATTEMPT { // the outcome says how it ended
        if ((IoRead8(HOST_STATUS) & SMBUS_STATUS_ERRORS) != 0) {
            outcome = ByteWait::Error;
            return true;
        }
        if ((IoRead8(HOST_STATUS) & SMBUS_STATUS_BYTE_DONE) != 0) {
            *byte = IoRead8(BLOCK_DATA);
            outcome = ByteWait::Received;
            return true;
        }
        return false;
    });
    return outcome;
}

StatusCode SmbusI2cRead(uint8_t offset, uint8_t count, uint8_t* buffer) {
    // The host ends an I2C read by marking its last byte, so a read of no bytes would start a
    // transaction that nothing ends: the controller would stay busy, and the next SMBus user
    // (the memory code's SPD reads) would find it so. There is nothing to read.
    if (count == 0) {
        return STATUS_SUCCESS;
    }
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
    IoWrite8(HOST_CONTROL, SMBUS_CONTROL_START_I2C_READ);
    for (uint32_t index = 0; index < count; ++index) {
        // A byte that never arrives ends the read as a time-out, leaving its buffer byte alone:
        // going on would wait the whole bound again for every byte left (a stretched clock
        // stays stretched), and the bytes read would be reported as the EEPROM's although some
        // never came.
        const ByteWait wait = WaitByte(&buffer[index]);
        if (wait == ByteWait::Error) {
            return STATUS_DEVICE_ERROR;
        }
        if (wait == ByteWait::TimedOut) {
            return STATUS_TIMEOUT;
        }
        if (index + 1 == count) {
            IoOr8(HOST_CONTROL, SMBUS_CONTROL_LAST_BYTE);
        }
        IoWrite8(HOST_STATUS, SMBUS_STATUS_BYTE_DONE);
    }
    IoWrite8(HOST_STATUS, SMBUS_STATUS_CLEAR_ALL);
    return STATUS_SUCCESS;
}
