/*
 * Builds the bridge's configuration space by defining each decode register with its power-on value
 * and writable bits.
 */
#include "devices/Lpc.h"

namespace vboard {

Lpc::Lpc(uint16_t deviceId, uint8_t revisionId)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_ISA_BRIDGE) {
    Define(LPC_IO_DECODE, 16, 0, LPC_IO_DECODE_WRITABLE);
    Define(LPC_IO_ENABLES, 16, 0, LPC_IO_ENABLES_WRITABLE);
    for (uint32_t range = 0; range < LPC_GENERIC_RANGE_COUNT; ++range) {
        // The ranges land at 0x84, 0x88, 0x8C and 0x90.
        Define(LPC_GENERIC_RANGE0 + 4 * range, 32, 0, LPC_GENERIC_RANGE_WRITABLE);
    }
    Define(LPC_BIOS_DECODE, 16, BIOS_DECODE_RANGES, BIOS_DECODE_RANGES);
}

} // namespace vboard
