// The JSON report's "audit" member.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

// {"ok", "items": [{"name", "ok", "owner", "expected", "found"}]}, items in the order a checker
// lists them.
nlohmann::ordered_json AuditJson(const vboard::BootRecord& boot);

} // namespace sim
