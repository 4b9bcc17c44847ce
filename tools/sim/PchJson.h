// The JSON report's "pch", "boot_mode_decision" and "me_functions" members.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace vboard {

nlohmann::ordered_json PchJson(const BootRecord& boot);
nlohmann::ordered_json BootModeDecisionJson(const BootRecord& boot);
nlohmann::ordered_json MeFunctionsJson(const BootRecord& boot);

} // namespace vboard
