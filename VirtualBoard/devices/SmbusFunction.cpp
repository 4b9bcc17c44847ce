/*
 * Keeps the configuration registers that decide where two blocks of I/O ports decode and whether
 * the host controller may start a transaction. A bus write or SetTcoBaseAtPowerOn stores the new
 * values first and then calls ApplyHostState, which derives the host enable and both windows from
 * the registers. Attach ends with the same call, once the windows are on the bus.
 */
#include "devices/SmbusFunction.h"

namespace vboard {

SmbusFunction::SmbusFunction(uint16_t deviceId, uint8_t revisionId, bool present,
                             SmbusHostController& hostController)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_SMBUS), present_(present),
      hostController_(hostController), hostWindow_(hostController, SMBUS_IO_SIZE) {
    Define(PCI_COMMAND, 16, 0, PCI_COMMAND_IO_SPACE | PCI_COMMAND_INTERRUPT_DISABLE);
    Define(SMBUS_BASE, 32, IO_BASE_INDICATOR, IO_BASE_32_BYTE_MASK);
    Define(SMBUS_HOST_CONFIG, 8, 0, 0x1F);
    Define(TCO_BASE, 16, IO_BASE_INDICATOR, IO_BASE_32_BYTE_MASK);
    Define(TCO_CONTROL, 16, 0, TCO_CONTROL_LOCK | TCO_CONTROL_BASE_ENABLE);
}

void SmbusFunction::Attach(Bus& bus) {
    if (!present_) {
        return;
    }
    bus.MapPciFunction(SMBUS_DEVICE, SMBUS_FUNCTION, *this);
    hostWindow_.Attach(bus);
    if (tcoWindow_) {
        tcoWindow_->Attach(bus);
    }
    ApplyHostState();
}

void SmbusFunction::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    // Both are read before the write, so the access that sets the lock still brings in its own
    // base, and later ones are undone.
    const bool locked = TcoLocked();
    const uint64_t tcoBase = Get(TCO_BASE, 16);
    PciConfigSpace::MmioWrite(offset, width, value);
    if (locked) {
        Set(TCO_BASE, 16, tcoBase);
        // Only the lock bit is put back: base enable can still change while locked.
        Set(TCO_CONTROL, 16, Get(TCO_CONTROL, 16) | TCO_CONTROL_LOCK);
    }
    ApplyHostState();
}

std::optional<uint16_t> SmbusFunction::TcoBase() const {
    if ((Get(TCO_CONTROL, 16) & TCO_CONTROL_BASE_ENABLE) == 0) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(Get(TCO_BASE, 16) & IO_BASE_32_BYTE_MASK);
}

void SmbusFunction::SetTcoLocked(bool locked) {
    const uint64_t control = Get(TCO_CONTROL, 16) & ~uint64_t{TCO_CONTROL_LOCK};
    Set(TCO_CONTROL, 16, control | (locked ? TCO_CONTROL_LOCK : 0));
}

void SmbusFunction::SetTcoBaseAtPowerOn(uint16_t base) {
    Set(TCO_BASE, 16, (base & IO_BASE_32_BYTE_MASK) | IO_BASE_INDICATOR);
    Set(TCO_CONTROL, 16, Get(TCO_CONTROL, 16) | TCO_CONTROL_BASE_ENABLE | TCO_CONTROL_LOCK);
    ApplyHostState();
}

void SmbusFunction::ApplyHostState() {
    hostController_.SetHostEnabled((Get(SMBUS_HOST_CONFIG, 8) & SMBUS_HOST_CONFIG_HOST_ENABLE) !=
                                   0);
    const bool ioSpace = (Get(PCI_COMMAND, 16) & PCI_COMMAND_IO_SPACE) != 0;
    const auto base = static_cast<uint16_t>(Get(SMBUS_BASE, 16) & IO_BASE_32_BYTE_MASK);
    // The power-on base 0x00000001 masks to 0, so switching on I/O space alone decodes nothing.
    hostWindow_.Place(ioSpace && base != 0 ? std::optional<uint16_t>(base) : std::nullopt);
    if (tcoWindow_) {
        tcoWindow_->Place(TcoBase());
    }
}

} // namespace vboard
