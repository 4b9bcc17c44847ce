// One of the management engine's two functions at device 22 that are not host interfaces
// (function 2, the storage redirection function, and function 3, the serial redirection
// function). The module only writes register 0x54 (32-bit) before hiding one, which is kept.
#pragma once

#include "devices/PciConfigSpace.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t ME_DISABLE_NOTICE = 0x54;

class MeAuxFunction : public PciConfigSpace {
public:
    MeAuxFunction(uint16_t deviceId, uint8_t revisionId, uint32_t classCode);
};

} // namespace vboard
