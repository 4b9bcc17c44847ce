#include "identification/FruProductName.h"

#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "identification/FruSmbus.h"
#include "pch/PchResources.h"

constexpr uint8_t FRU_BOARD_AREA_OFFSET = 3; // common header byte: board area in 8-byte units
constexpr uint8_t FRU_AREA_UNIT = 8;
constexpr uint8_t FRU_BOARD_MANUFACTURER = 6; // type/length byte within the board area
constexpr uint8_t FRU_FIELD_LENGTH_MASK = 0x3F;
// The reads before the name use the first bytes of the name buffer as scratch.
constexpr uint32_t FRU_SCRATCH_BYTES = 4;

// Host configuration: host enable in bit 0, SMI enable in bit 1, I2C enable in bit 2.
constexpr uint8_t HOST_CONFIG_HOST_ENABLE = 1u << 0;
constexpr uint8_t HOST_CONFIG_SMI_ENABLE = 1u << 1;
constexpr uint8_t HOST_CONFIG_I2C_ENABLE = 1u << 2;
constexpr uint8_t HOST_CONFIG_KEEP =
    static_cast<uint8_t>(~(HOST_CONFIG_SMI_ENABLE | HOST_CONFIG_I2C_ENABLE));
static_assert(HOST_CONFIG_KEEP == 0xF9);

static StatusCode ReadNameFields(uint8_t* name) {
    if (StatusIsError(SmbusI2cRead(FRU_BOARD_AREA_OFFSET, 1, name)) || name[0] == 0) {
        return STATUS_NOT_FOUND;
    }
    const auto area = static_cast<uint8_t>(name[0] * FRU_AREA_UNIT);

    // A failed read of a type/length byte leaves it 0: an empty field.
    MemZero(name, FRU_SCRATCH_BYTES);
    (void)SmbusI2cRead(static_cast<uint8_t>(area + FRU_BOARD_MANUFACTURER), 1, name);
    const uint8_t manufacturerLength = name[0] & FRU_FIELD_LENGTH_MASK;
    const auto product =
        static_cast<uint8_t>(area + FRU_BOARD_MANUFACTURER + 1 + manufacturerLength);

    MemZero(name, FRU_SCRATCH_BYTES);
    (void)SmbusI2cRead(product, 1, name); // as above
    uint8_t length = name[0] & FRU_FIELD_LENGTH_MASK;
    if (length > FRU_NAME_BUFFER_SIZE) {
        length = FRU_NAME_BUFFER_SIZE;
    }

    MemZero(name, FRU_SCRATCH_BYTES);
    return SmbusI2cRead(static_cast<uint8_t>(product + 1), length, name);
}

StatusCode ReadFruProductName(uint8_t* name) {
    const uint32_t smbus = PciExpressAddress(PCH_DEVICE, PCH_SMBUS_FUNCTION);
    const uint32_t savedBase = MmioRead32(smbus + SMBUS_REG_IO_BASE);
    MmioWrite16(smbus + SMBUS_REG_IO_BASE, FRU_SMBUS_IO_BASE);
    MmioOr8(smbus + PCI_REG_COMMAND, PCI_COMMAND_IO_SPACE);
    MmioAndThenOr8(smbus + SMBUS_REG_HOST_CONFIG, HOST_CONFIG_KEEP, HOST_CONFIG_HOST_ENABLE);

    const StatusCode status = ReadNameFields(name);

    // The controller is handed on disabled, as at power-on: both enables end cleared whatever
    // they were before.
    MmioAnd8(smbus + PCI_REG_COMMAND, static_cast<uint8_t>(~PCI_COMMAND_IO_SPACE));
    MmioWrite32(smbus + SMBUS_REG_IO_BASE, savedBase);
    MmioAnd8(smbus + SMBUS_REG_HOST_CONFIG, static_cast<uint8_t>(~HOST_CONFIG_HOST_ENABLE));
    return status;
}
