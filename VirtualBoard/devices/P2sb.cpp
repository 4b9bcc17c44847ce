#include "devices/P2sb.h"

namespace vboard {

P2sb::P2sb(uint16_t deviceId, uint8_t revisionId) : PciConfigSpace(deviceId, revisionId, 0x058000) {
    Define(PCI_COMMAND, 16, 0, PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER);
    Define(P2SB_SIDEBAND_BAR, 32, 0, 0xFF000000);
    Define(P2SB_SIDEBAND_BAR + 4, 32, 0, 0xFFFFFFFF);
}

} // namespace vboard
