#include "devices/HeciFunction.h"

namespace vboard {

HeciFunction::HeciFunction(uint16_t deviceId, uint8_t revisionId)
    : PciConfigSpace(deviceId, revisionId, 0x078000), window_(registers_, HECI_BAR_SIZE) {
    Define(PCI_COMMAND, 16, 0,
           PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER | PCI_COMMAND_INTERRUPT_DISABLE);
    Define(PCI_BAR0, 32, HECI_BAR_TYPE_64BIT, ~(HECI_BAR_SIZE - 1));
    Define(PCI_BAR0 + 4, 32, 0, 0xFFFFFFFF);
    registers_.Define(HECI_D0I3_CONTROL, 32, 0, HECI_D0I3_IDLE_REQUEST);
    OnWrite(PCI_COMMAND, 1, [this] { PlaceRegisters(); });
    OnWrite(PCI_BAR0, 8, [this] { PlaceRegisters(); });
}

void HeciFunction::Attach(Bus& bus, uint8_t function) {
    bus.MapPciFunction(ME_DEVICE, function, *this);
    window_.Attach(bus);
}

void HeciFunction::PlaceRegisters() {
    const bool memorySpace = (Get(PCI_COMMAND, 16) & PCI_COMMAND_MEMORY_SPACE) != 0;
    const auto base = static_cast<uint32_t>(Get(PCI_BAR0, 32) & ~0xFu);
    const bool below4G = Get(PCI_BAR0 + 4, 32) == 0;
    window_.Place(memorySpace && below4G && base != 0 ? std::optional<uint32_t>(base)
                                                      : std::nullopt);
}

} // namespace vboard
