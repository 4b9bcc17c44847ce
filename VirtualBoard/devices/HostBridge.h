// The processor's host bridge, bus 0 device 0 function 0: its identity and the legacy-region
// attribute registers that decide where accesses below 1 MiB go.
#pragma once

#include "devices/PciConfigSpace.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t HOST_BRIDGE_LEGACY_REGION = 0x80; // seven 8-bit registers up to 0x86
inline constexpr uint32_t HOST_BRIDGE_LEGACY_REGION_COUNT = 7;

class HostBridge : public PciConfigSpace {
public:
    HostBridge(uint16_t deviceId, uint8_t revisionId);
};

} // namespace vboard
