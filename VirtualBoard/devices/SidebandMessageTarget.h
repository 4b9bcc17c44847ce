// A sideband target that takes the P2SB's GPIO lock messages (opcode 0x13), which reach
// registers the sideband window cannot write.
#pragma once

#include <cstdint>

namespace vboard {

class SidebandMessageTarget {
public:
    virtual ~SidebandMessageTarget() = default;
    // Writes `value` to the register at `offset`; false when that register takes no such message.
    virtual bool LockMessage(uint32_t offset, uint32_t value) = 0;
};

} // namespace vboard
