// The board pad table the GPIO step applied, row by row against the pads it names: picked by the
// board strap as the module picks it, and shown only when the step ran (a PlatformInfoHob was
// there to find).
#pragma once

#include "BootRecord.h"
#include "gpio/GpioPads.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct AppliedPadRow {
    const GpioPadEntry* row = nullptr;
    const vboard::GpioPadObservation* pad = nullptr; // null: the board's PCH has no such pad
};

struct AppliedGpioTable {
    std::string_view name;
    std::vector<AppliedPadRow> rows; // in table order, empty rows left out
};

// Nothing when the GPIO step did not run.
std::optional<AppliedGpioTable> FindAppliedGpioTable(const vboard::BootRecord& boot);

// "config", "tx", "config+tx", or "-" for a pad with no lock set.
std::string PadLocksText(const vboard::GpioPadState& pad);

// The three GPIO group indices of a GPE group map, GPE0 double word 0 first.
std::array<uint32_t, 3> GpeGroups(uint32_t map);

} // namespace sim
