// The PCD PPI of the PCD module: a function table whose 16-bit set (byte offset 64) records each
// call; the module needs nothing else from it, so every other entry is an unexpected call.
#pragma once

#include "BootRecord.h"
#include "foundation/PeiFoundation.h"

#include <cstdint>
#include <vector>

namespace vboard {

// Getters before Set16 and the wider setters and callbacks after it.
inline constexpr uint32_t PCD_PPI_ENTRY_COUNT = 32;

class PcdPpiModel {
public:
    explicit PcdPpiModel(PeiFoundation& foundation);

    uint32_t List() const { return list_; }
    uint32_t Interface() const { return interface_; }
    // Set16 calls in call order.
    const std::vector<PcdRecord>& Calls() const { return calls_; }

private:
    PeiFoundation& foundation_;
    std::vector<PcdRecord> calls_;
    uint32_t interface_ = 0;
    uint32_t list_ = 0;
};

} // namespace vboard
