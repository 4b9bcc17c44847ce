// The external tuning PPI of another module, which the PCH policy update calls when its
// settings ask for it: nine 32-bit entries, of which the module calls only the one at offset
// 0x20 with (the PPI, 1, two 32-bit outputs). The model records each call, writes 0 to both
// outputs and returns success; a call to any other entry is a defect.
#pragma once

#include "foundation/PeiFoundation.h"

#include <cstdint>
#include <vector>

namespace vboard {

inline constexpr uint32_t EXTERNAL_TUNING_ENTRIES = 9;

struct ExternalTuningCall {
    uint32_t request = 0;
};

class ExternalTuningPpiModel {
public:
    explicit ExternalTuningPpiModel(PeiFoundation& foundation);

    uint32_t List() const { return list_; }
    uint32_t Interface() const { return interface_; }
    const std::vector<ExternalTuningCall>& Calls() const { return calls_; }

private:
    PeiFoundation& foundation_;
    std::vector<ExternalTuningCall> calls_;
    uint32_t interface_ = 0;
    uint32_t list_ = 0;
};

} // namespace vboard
