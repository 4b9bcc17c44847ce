/*
 * Models a HECI function whose idle control register reads busy for a set number of reads and
 * whose register window follows its configuration space. Writes to the command register or the
 * BAR, and SetHidden, all end in PlaceRegisters, which works out the window afresh from the
 * current state.
 */
#include "devices/HeciFunction.h"

namespace vboard {

HeciRegisters::HeciRegisters(int32_t busyReads)
    : RegisterBlock(HECI_BAR_SIZE), busyReads_(busyReads), busyLeft_(busyReads) {
    Define(HECI_D0I3_CONTROL, 32, HECI_D0I3_IDLE_REQUEST, HECI_D0I3_IDLE_REQUEST);
}

uint64_t HeciRegisters::MmioRead(uint32_t offset, unsigned width) {
    uint64_t value = Get(offset, width);
    if (offset == HECI_D0I3_CONTROL && busyLeft_ != 0) {
        value |= HECI_D0I3_BUSY;
        // A count of 2 sets busy on two reads and clears it on the third; a negative count is
        // never used up.
        if (busyLeft_ > 0) {
            --busyLeft_;
        }
    }
    return value;
}

void HeciRegisters::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    RegisterBlock::MmioWrite(offset, width, value);
    if (offset == HECI_D0I3_CONTROL) {
        busyLeft_ = busyReads_;
    }
}

HeciFunction::HeciFunction(uint16_t deviceId, uint8_t revisionId, int32_t busyReads)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_OTHER_COMMUNICATION), registers_(busyReads),
      window_(registers_, HECI_BAR_SIZE) {
    Define(PCI_COMMAND, 16, 0,
           PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER | PCI_COMMAND_INTERRUPT_DISABLE);
    // The mask 0xFFFFF000 leaves the low 12 bits fixed, so writing all ones reads back 0xFFFFF004,
    // which tells software the size is 4 KiB.
    Define(PCI_BAR0, 32, PCI_BAR_MEMORY_64BIT, ~(HECI_BAR_SIZE - 1));
    Define(PCI_BAR0 + 4, 32, 0, 0xFFFFFFFF);
    Define(HECI_IDLE_BLOCK, 32, 0);
    OnWrite(PCI_COMMAND, 1, [this] { PlaceRegisters(); });
    OnWrite(PCI_BAR0, 8, [this] { PlaceRegisters(); });
}

void HeciFunction::Attach(Bus& bus) {
    window_.Attach(bus);
}

void HeciFunction::SetHidden(bool hidden) {
    hidden_ = hidden;
    PlaceRegisters();
}

void HeciFunction::PlaceRegisters() {
    const bool memorySpace = (Get(PCI_COMMAND, 16) & PCI_COMMAND_MEMORY_SPACE) != 0;
    const auto base = static_cast<uint32_t>(Get(PCI_BAR0, 32) & ~0xFu);
    const bool below4G = Get(PCI_BAR0 + 4, 32) == 0;
    // A base of 0 counts as unassigned and closes the window.
    window_.Place(!hidden_ && memorySpace && below4G && base != 0 ? std::optional<uint32_t>(base)
                                                                  : std::nullopt);
}

} // namespace vboard
