// The reset-request PPI of another module: one member, RequestReset(self, type). A real module
// resets the platform and never returns; this one records each request's type in call order and
// returns, so that a boot shows every request the module makes, when on the virtual clock, and
// what it does afterwards.
#pragma once

#include "BootRecord.h"
#include "bus/Clock.h"
#include "foundation/PeiFoundation.h"

#include <cstdint>
#include <vector>

namespace vboard {

class ResetRequestPpiModel {
public:
    ResetRequestPpiModel(PeiFoundation& foundation, const Clock& clock);

    uint32_t List() const { return list_; }
    uint32_t Interface() const { return interface_; }
    const std::vector<ResetRequestRecord>& Requests() const { return requests_; }

private:
    PeiFoundation& foundation_;
    const Clock& clock_;
    std::vector<ResetRequestRecord> requests_;
    uint32_t interface_ = 0;
    uint32_t list_ = 0;
};

} // namespace vboard
