#include "gpio/I2cDriver.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"
#include "core/PciHeader.h"

// The controller's registers take 4 KiB: BAR0's bits 11:0 hold its flags or read as zero.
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
// Control: master mode in bit 0, the speed code in bits 2:1, restart enable in bit 5 and slave
// disable in bit 6. The transfers are timed by the standard-speed clock counts written below.
constexpr uint32_t I2C_CONTROL_MASTER = 1u << 0;
constexpr BitField I2C_CONTROL_SPEED{2, 1};
constexpr uint32_t I2C_SPEED_CODE = 2;
constexpr uint32_t I2C_CONTROL_RESTART_ENABLE = 1u << 5;
constexpr uint32_t I2C_CONTROL_SLAVE_DISABLE = 1u << 6;
constexpr uint32_t I2C_CONTROL_MASTER_STANDARD =
    I2C_CONTROL_MASTER | static_cast<uint32_t>(I2C_CONTROL_SPEED.Value(I2C_SPEED_CODE)) |
    I2C_CONTROL_RESTART_ENABLE | I2C_CONTROL_SLAVE_DISABLE;
static_assert(I2C_CONTROL_MASTER_STANDARD == 0x65);
// SDA hold time in controller clocks: the receive hold in bits 23:16, the transmit hold in 15:0.
constexpr BitField I2C_SDA_HOLD_RX{23, 16};
constexpr BitField I2C_SDA_HOLD_TX{15, 0};
constexpr uint32_t I2C_SDA_HOLD_CLOCKS = 0x1C;
constexpr uint32_t I2C_SDA_HOLD_TIME = static_cast<uint32_t>(
    I2C_SDA_HOLD_RX.Value(I2C_SDA_HOLD_CLOCKS) | I2C_SDA_HOLD_TX.Value(I2C_SDA_HOLD_CLOCKS));
static_assert(I2C_SDA_HOLD_TIME == 0x001C001C);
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
    if (PCI_ID_VENDOR.Get(MmioRead32(config + PCI_REG_VENDOR_ID)) != PCH_VENDOR_ID) {
        return controller.DefaultBase;
    }
    const uint32_t bar0 = MmioRead32(config + PCI_REG_BAR0);
    const uint32_t base = bar0 & BAR0_BASE_MASK;
    // An unassigned BAR0 has no base whatever its upper half holds, so that half is not read.
    if (base == 0) {
        return 0;
    }
    // A 32-bit processor cannot reach a BAR above 4 GiB; its low half is not the controller.
    if (PCI_BAR_MEMORY_TYPE.Get(bar0) == PCI_BAR_MEMORY_TYPE_64BIT &&
        MmioRead32(config + PCI_REG_BAR1) != 0) {
        return 0;
    }
    return base;
}

// A controller reports disabled once the transfer on the wire has ended: at standard speed a byte
// with its acknowledge takes 90 us, so 10 ms is over a hundred byte times. A controller that has
// not reported disabled by then never will; the boot goes on without it.
constexpr uint32_t I2C_DISABLE_POLL_LIMIT = 1000;
constexpr uint32_t I2C_DISABLE_POLL_US = 10;
constexpr WaitBound I2C_DISABLE_WAIT{I2C_DISABLE_POLL_LIMIT, I2C_DISABLE_POLL_US};

// False when the controller never reported disabled.
BOUNDED_WAIT_FUNCTION [[nodiscard]] static bool Disable(uint32_t base) {
    MmioAnd32(base + I2C_ENABLE, ~I2C_ENABLED);
    return PollUntil(I2C_DISABLE_WAIT, [&]() WAIT_ATTEMPT {
        return (MmioRead32(base + I2C_ENABLE_STATUS) & I2C_ENABLED) == 0;
    });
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

    // The whole transaction, enabling included, is bounded by one TSC deadline.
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
            (void)Disable(base); // the refused transfer is the error to report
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
            return Disable(base) ? STATUS_SUCCESS : STATUS_TIMEOUT;
        }
        if (ReadTsc() > deadline) {
            (void)Disable(base); // the transaction has timed out either way
            return STATUS_TIMEOUT;
        }
    }
}
