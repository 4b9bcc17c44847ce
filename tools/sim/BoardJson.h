// The JSON report's "board" member: board identification and console selection as the board's
// devices saw them.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

nlohmann::ordered_json BoardJson(const vboard::BootRecord& boot);

} // namespace sim
