/*
 * Models a PCI function whose register window follows its configuration space: writes to the
 * command register or BAR0 run PlaceRegisters, which works out the window afresh from the current
 * values.
 */
#include "devices/SerialIoI2c.h"

namespace vboard {

SerialIoI2c::SerialIoI2c(uint16_t deviceId, uint8_t revisionId, SmbusBus& wire)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_OTHER_SERIAL_BUS), host_(wire),
      window_(host_, I2C_MMIO_SIZE) {
    Define(PCI_COMMAND, 16, PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER,
           PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER);
    Define(PCI_BAR0, 32, SERIAL_IO_I2C4_BAR_POWER_ON | PCI_BAR_MEMORY_64BIT,
           PCI_BAR_MEMORY_4K_BASE);
    Define(PCI_BAR0 + 4, 32, 0, 0xFFFFFFFF);
    OnWrite(PCI_COMMAND, 2, [this] { PlaceRegisters(); });
    OnWrite(PCI_BAR0, 8, [this] { PlaceRegisters(); });
}

void SerialIoI2c::Attach(Bus& bus) {
    bus.MapPciFunction(SERIAL_IO_I2C4_DEVICE, SERIAL_IO_I2C4_FUNCTION, *this);
    window_.Attach(bus);
    // Places the window for the values already held, without waiting for a first write.
    PlaceRegisters();
}

void SerialIoI2c::PlaceRegisters() {
    const bool enabled = (Get(PCI_COMMAND, 16) & PCI_COMMAND_MEMORY_SPACE) != 0;
    // The window takes a 32-bit base, so a non-zero upper BAR half leaves the registers undecoded.
    const bool below4G = Get(PCI_BAR0 + 4, 32) == 0;
    const auto base = static_cast<uint32_t>(Get(PCI_BAR0, 32) & PCI_BAR_MEMORY_4K_BASE);
    window_.Place(enabled && below4G ? std::optional<uint32_t>(base) : std::nullopt);
}

} // namespace vboard
