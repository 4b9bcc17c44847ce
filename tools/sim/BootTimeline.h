// The boot on the virtual clock, from what the board saw of it: the entry point's call, each
// notification callback (the main sequence is the one on variable access), the start of the
// memory-code stand-in, each PPI installed,
// each bounded wait with its cost, each POST code, each call of the reset-request PPI and the
// reset that ended the boot. The board
// cannot see inside the module's code, so these are the step boundaries the page shows; the time
// between two of them is what the step between them cost.
#pragma once

#include "BootRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class TimelineLane { Call, Ppi, Wait, PostCode, Reset };

struct TimelineEvent {
    uint64_t startNs = 0;
    std::optional<uint64_t> endNs; // a span; none for a moment (or a call that never returned)
    TimelineLane lane = TimelineLane::Call;
    std::string label;
    std::string detail;
};

// "call", "ppi", "wait", "post", "reset": the lane's name in the page.
std::string_view TimelineLaneName(TimelineLane lane);

// Every event, by start time; events at the same time keep the order above.
std::vector<TimelineEvent> BootTimeline(const vboard::BootRecord& boot);

} // namespace sim
