// The capsule PPI of the capsule module: {Coalesce, CheckCapsuleUpdate, CapsuleProcessing}.
// CheckCapsuleUpdate answers 0 when the scenario has an update capsule pending and "not found"
// otherwise, and counts its calls; the module has no business with the other two entries.
#pragma once

#include "foundation/PeiFoundation.h"
#include "scenario/Scenario.h"

#include <cstdint>

namespace vboard {

class CapsulePpiModel {
public:
    CapsulePpiModel(PeiFoundation& foundation, CapsuleState state);

    uint32_t List() const { return list_; }
    uint32_t Interface() const { return interface_; }
    uint32_t Checks() const { return checks_; }

private:
    PeiFoundation& foundation_;
    CapsuleState state_;
    uint32_t checks_ = 0;
    uint32_t interface_ = 0;
    uint32_t list_ = 0;
};

} // namespace vboard
