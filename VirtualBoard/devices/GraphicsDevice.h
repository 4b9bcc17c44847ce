// The processor's integrated graphics device, bus 0 device 2 function 0: its identity only. The
// memory configuration tells later phases whether it exists from its vendor id; a board without
// it leaves the function unmapped, so its configuration space reads all ones.
#pragma once

#include "devices/PciConfigSpace.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t GRAPHICS_DEVICE = 2;
inline constexpr uint32_t GRAPHICS_FUNCTION = 0;

class GraphicsDevice : public PciConfigSpace {
public:
    GraphicsDevice(uint16_t deviceId, uint8_t revisionId)
        : PciConfigSpace(deviceId, revisionId, 0x030000) {}
};

} // namespace vboard
