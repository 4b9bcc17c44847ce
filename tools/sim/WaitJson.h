// The JSON report's "waits" member.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

// [{"function", "attempts", "virtual_ns", "outcome"}], in boot order; "outcome" is "ran_out",
// "done" or "unfinished", "function" null when no module code polled.
nlohmann::ordered_json WaitsJson(const vboard::BootRecord& boot);

} // namespace sim
