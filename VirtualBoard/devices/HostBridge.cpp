#include "devices/HostBridge.h"

namespace vboard {

HostBridge::HostBridge(uint16_t deviceId, uint8_t revisionId)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_HOST_BRIDGE) {
    for (uint32_t i = 0; i < HOST_BRIDGE_LEGACY_REGION_COUNT; ++i) {
        Define(HOST_BRIDGE_LEGACY_REGION + i, 8, 0, 0xFF);
    }
}

} // namespace vboard
