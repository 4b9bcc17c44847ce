// The JSON report's "pch", "boot_mode_decision" and "me_functions" members.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

nlohmann::ordered_json PchJson(const vboard::BootRecord& boot);
nlohmann::ordered_json BootModeDecisionJson(const vboard::BootRecord& boot);
nlohmann::ordered_json MeFunctionsJson(const vboard::BootRecord& boot);

} // namespace sim
