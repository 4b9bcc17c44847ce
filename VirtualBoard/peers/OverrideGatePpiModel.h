// The override-gate PPI of another module: two functions called without an interface pointer,
// OverrideGateStart(value) and OverrideGateBlocked() -> byte. This one answers the scenario's
// byte from OverrideGateBlocked and records every call in order.
#pragma once

#include "MemoryObservations.h"
#include "foundation/PeiFoundation.h"

#include <cstdint>
#include <vector>

namespace vboard {

class OverrideGatePpiModel {
public:
    OverrideGatePpiModel(PeiFoundation& foundation, uint8_t blocked);

    uint32_t List() const { return list_; }
    const std::vector<OverrideGateCall>& Calls() const { return calls_; }

private:
    std::vector<OverrideGateCall> calls_;
    uint32_t list_ = 0;
};

} // namespace vboard
