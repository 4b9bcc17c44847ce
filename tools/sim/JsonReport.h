// The report for tools: one JSON object. Numbers are integers, GUIDs in upper-case registry form,
// byte strings lower-case hex without separators. Member names are a stable interface.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace sim {

nlohmann::ordered_json JsonReport(const vboard::BootRecord& boot);
void WriteJsonReport(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
