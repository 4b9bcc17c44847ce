/*
 * Holds the DMI sideband registers as a register block seeded with the scenario's LPC ranges, and
 * drops bus writes to the secured span while the lock bit is set. The setters go through Set, past
 * that check, so power-on state can be placed in any order.
 */
#include "devices/DmiPort.h"

namespace vboard {

namespace {

constexpr uint32_t SECURED_FIRST = DMI_LPC_GENERIC_RANGE0;
// One past the last byte of the last 32-bit register: 0x27B8 + 4 = 0x27BC.
constexpr uint32_t SECURED_END = DMI_ACPI_DESTINATION + 4;

} // namespace

DmiPort::DmiPort(const std::array<uint32_t, LPC_GENERIC_RANGE_COUNT>& lpcGenericRanges)
    : RegisterBlock(SIDEBAND_PORT_SIZE) {
    Define(DMI_LOCK, 32, 0);
    for (uint32_t range = 0; range < lpcGenericRanges.size(); ++range) {
        Define(DMI_LPC_GENERIC_RANGE0 + 4 * range, 32,
               lpcGenericRanges[range] & LPC_GENERIC_RANGE_WRITABLE, LPC_GENERIC_RANGE_WRITABLE);
    }
    Define(DMI_BIOS_DECODE, 16, BIOS_DECODE_RANGES, BIOS_DECODE_RANGES);
    Define(DMI_GENERAL_CONTROL, 32, 0);
    Define(DMI_LPC_IO_DECODE, 16, 0, LPC_IO_DECODE_WRITABLE);
    Define(DMI_LPC_IO_ENABLES, 16, 0, LPC_IO_ENABLES_WRITABLE);
    Define(DMI_TCO_BASE, 16, 0, 0xFFFF);
    for (uint32_t offset = DMI_PWRM_BASE; offset <= DMI_ACPI_DESTINATION; offset += 4) {
        Define(offset, 32, 0, 0xFFFFFFFF);
    }
}

void DmiPort::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    // Any overlap drops the whole write: 32 bits at 0x272E end at 0x2732, past 0x2730, so even the
    // two bytes below the span are not written.
    if (Locked() && offset < SECURED_END && offset + width / 8 > SECURED_FIRST) {
        return;
    }
    RegisterBlock::MmioWrite(offset, width, value);
}

void DmiPort::SetLocked(bool locked) {
    Set(DMI_LOCK, 32, locked ? DMI_SECURED_REGISTER_LOCK : 0);
}

void DmiPort::SetBiosOnLpc(bool onLpc) {
    Set(DMI_GENERAL_CONTROL, 32, onLpc ? DMI_BIOS_ON_LPC : 0);
}

} // namespace vboard
