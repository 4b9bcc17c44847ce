/*
 * Puts the hide bit in front of the ordinary configuration space accesses, so that a hidden bridge
 * can still be shown again.
 */
#include "devices/P2sb.h"

namespace vboard {

P2sb::P2sb(uint16_t deviceId, uint8_t revisionId)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_OTHER_MEMORY) {
    Define(PCI_COMMAND, 16, 0, PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER);
    Define(P2SB_SIDEBAND_BAR, 32, 0, 0xFF000000);
    Define(P2SB_SIDEBAND_BAR + 4, 32, 0, 0xFFFFFFFF);
    Define(P2SB_HIDE, 8, 0, P2SB_HIDE_BIT);
}

uint64_t P2sb::MmioRead(uint32_t offset, unsigned width) {
    if (Hidden()) {
        return AllOnes(width);
    }
    return PciConfigSpace::MmioRead(offset, width);
}

void P2sb::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    // True if any byte of the access is 0xE1: a 16-bit write at 0xE0 qualifies, an 8-bit write at
    // 0xE2 does not.
    const bool reachesHide = offset <= P2SB_HIDE && P2SB_HIDE < offset + width / 8;
    if (Hidden() && !reachesHide) {
        return;
    }
    PciConfigSpace::MmioWrite(offset, width, value);
}

} // namespace vboard
