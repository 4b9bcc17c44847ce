#include "gpio/I2cDriver.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"

constexpr uint32_t PCI_REG_ID = 0x00;
constexpr uint32_t PCI_REG_BAR0 = 0x10;
constexpr uint32_t INTEL_VENDOR_ID = 0x8086;
constexpr uint32_t BAR0_BASE_MASK = 0xFFFFF000;

struct SerialIoController {
    uint8_t Device;
    uint8_t Function;
    uint32_t DefaultBase;
};

constexpr SerialIoController SERIAL_IO_I2C[SERIAL_IO_I2C_CONTROLLERS] = {
    {21, 0, 0xFE020000}, {21, 1, 0xFE022000}, {21, 2, 0xFE024000}, {21, 3, 0xFE026000},
    {25, 2, 0xFE028000}, {25, 1, 0xFE02A000}, {30, 2, 0xFE02C000}, {30, 3, 0xFE02E000},
    {30, 0, 0xFE030000}, {30, 1, 0xFE032000}, {25, 0, 0xFE034000},
};

constexpr uint32_t I2C_CONTROL = 0x00;
constexpr uint32_t I2C_TARGET_ADDRESS = 0x04;
constexpr uint32_t I2C_DATA_COMMAND = 0x10;
constexpr uint32_t I2C_SS_CLOCK_HIGH = 0x14;
constexpr uint32_t I2C_SS_CLOCK_LOW = 0x18;
constexpr uint32_t I2C_RAW_INTERRUPT_STATUS = 0x2C;
constexpr uint32_t I2C_CLEAR_INTERRUPTS = 0x40;
constexpr uint32_t I2C_CLEAR_TX_ABORT = 0x54;
constexpr uint32_t I2C_ENABLE = 0x6C;
constexpr uint32_t I2C_STATUS = 0x70;
constexpr uint32_t I2C_SDA_HOLD = 0x7C;
constexpr uint32_t I2C_ENABLE_STATUS = 0x9C;

constexpr uint32_t I2C_CONTROL_ABSENT = 0xFFFFFFFF;
// Master, standard speed, restart enable, slave disabled.
constexpr uint32_t I2C_CONTROL_MASTER_STANDARD = 0x65;
constexpr uint32_t I2C_SDA_HOLD_TIME = 0x001C001C;
constexpr uint32_t I2C_SS_HIGH_COUNT = 0x210;
constexpr uint32_t I2C_SS_LOW_COUNT = 0x280;
constexpr uint32_t I2C_ENABLED = 1u << 0;
constexpr uint32_t I2C_DATA_STOP = 1u << 9;
constexpr uint32_t I2C_INTERRUPT_TX_ABORT = 1u << 6;
constexpr uint32_t I2C_STATUS_ACTIVITY = 1u << 0;
constexpr uint32_t I2C_STATUS_TX_NOT_FULL = 1u << 1;

uint32_t GetSerialIoI2cBase(uint32_t index) {
    if (index >= SERIAL_IO_I2C_CONTROLLERS) {
        return 0;
    }
    const SerialIoController& controller = SERIAL_IO_I2C[index];
    const uint32_t config = PciExpressAddress(controller.Device, controller.Function);
    if ((MmioRead32(config + PCI_REG_ID) & 0xFFFF) != INTEL_VENDOR_ID) {
        return controller.DefaultBase;
    }
    return MmioRead32(config + PCI_REG_BAR0) & BAR0_BASE_MASK;
}

BOUNDED_WAIT_FUNCTION static void Disable(uint32_t base) {
    MmioAnd32(base + I2C_ENABLE, ~I2C_ENABLED);
    while ((MmioRead32(base + I2C_ENABLE_STATUS) & I2C_ENABLED) != 0) {
    }
}

StatusCode I2cWrite4(uint32_t base, uint8_t address, const uint8_t (&bytes)[I2C_WRITE_LENGTH]) {
    if (base == 0) {
        return STATUS_DEVICE_ERROR;
    }
    const uint32_t control = MmioRead32(base + I2C_CONTROL);
    if (control == I2C_CONTROL_ABSENT || control == 0) {
        return STATUS_DEVICE_ERROR;
    }
    MmioWrite32(base + I2C_ENABLE, 0);
    MmioRead32(base + I2C_CLEAR_INTERRUPTS);
    MmioRead32(base + I2C_CLEAR_TX_ABORT);
    MmioWrite32(base + I2C_SDA_HOLD, I2C_SDA_HOLD_TIME);
    MmioWrite32(base + I2C_SS_CLOCK_HIGH, I2C_SS_HIGH_COUNT);
    MmioWrite32(base + I2C_SS_CLOCK_LOW, I2C_SS_LOW_COUNT);
    MmioWrite32(base + I2C_TARGET_ADDRESS, address);
    MmioWrite32(base + I2C_CONTROL, I2C_CONTROL_MASTER_STANDARD);
    MmioWrite32(base + I2C_ENABLE, I2C_ENABLED);

    const uint64_t deadline = ReadTsc() + I2C_TSC_DEADLINE;
    while ((MmioRead32(base + I2C_ENABLE_STATUS) & I2C_ENABLED) == 0) {
        if (ReadTsc() > deadline) {
            return STATUS_TIMEOUT;
        }
    }
    uint32_t sent = 0;
    for (;;) {
        if ((MmioRead32(base + I2C_RAW_INTERRUPT_STATUS) & I2C_INTERRUPT_TX_ABORT) != 0) {
            MmioRead32(base + I2C_CLEAR_TX_ABORT);
            Disable(base);
            return STATUS_DEVICE_ERROR;
        }
        // Completion counts only from a status read after the last byte was queued.
        const uint32_t status = MmioRead32(base + I2C_STATUS);
        if (sent < I2C_WRITE_LENGTH) {
            if ((status & I2C_STATUS_TX_NOT_FULL) != 0) {
                const uint32_t stop = sent == I2C_WRITE_LENGTH - 1 ? I2C_DATA_STOP : 0;
                MmioWrite32(base + I2C_DATA_COMMAND, stop | bytes[sent]);
                ++sent;
            }
        } else if ((status & I2C_STATUS_ACTIVITY) == 0) {
            Disable(base);
            return STATUS_SUCCESS;
        }
        if (ReadTsc() > deadline) {
            Disable(base);
            return STATUS_TIMEOUT;
        }
    }
}
