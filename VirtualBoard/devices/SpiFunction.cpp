/*
 * Presents the SPI controller's PCI configuration space and keeps its memory window in step with
 * it: a write to the command register or BAR0 runs PlaceRegisters, which moves the window or takes
 * it away.
 */
#include "devices/SpiFunction.h"

#include "devices/Lpc.h"

namespace vboard {

SpiFunction::SpiFunction(uint16_t deviceId, uint8_t revisionId, uint32_t lanRegion)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_OTHER_SERIAL_BUS) {
    Define(PCI_COMMAND, 16, PCI_COMMAND_MEMORY_SPACE, PCI_COMMAND_MEMORY_SPACE);
    Define(PCI_BAR0, 32, SPI_BAR0_POWER_ON, PCI_BAR_MEMORY_4K_BASE);
    Define(SPI_BIOS_DECODE, 16, BIOS_DECODE_RANGES, BIOS_DECODE_RANGES);
    OnWrite(PCI_COMMAND, 2, [this] { PlaceRegisters(); });
    OnWrite(PCI_BAR0, 4, [this] { PlaceRegisters(); });
    registers_.Define(SPI_LAN_REGION, 32, lanRegion);
}

void SpiFunction::Attach(Bus& bus) {
    bus.MapPciFunction(SPI_DEVICE, SPI_FUNCTION, *this);
    window_.Attach(bus);
    // Places the window once from the power-on values, since the handlers set up in the
    // constructor answer later writes.
    PlaceRegisters();
}

void SpiFunction::PlaceRegisters() {
    const bool enabled = (Get(PCI_COMMAND, 16) & PCI_COMMAND_MEMORY_SPACE) != 0;
    const auto base = static_cast<uint32_t>(Get(PCI_BAR0, 32) & PCI_BAR_MEMORY_4K_BASE);
    window_.Place(enabled ? std::optional<uint32_t>(base) : std::nullopt);
}

} // namespace vboard
