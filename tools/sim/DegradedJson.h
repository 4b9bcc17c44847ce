// The JSON report's "degraded" member.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

// [{"kind", "subject", "detail"}] grouped by kind; "kind" is "ppi_absent", "allocation_failed",
// "hob_failed", "policy_not_installed", "device_absent" or "wait_ran_out".
nlohmann::ordered_json DegradedJson(const vboard::BootRecord& boot);

} // namespace sim
