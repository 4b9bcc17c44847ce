// The JSON report's "gpio" member: the applied pad table with each pad's final registers, the GPE
// group mapping, the P2SB's messages, controller 4's transfers and the expanders' registers.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

nlohmann::ordered_json GpioJson(const vboard::BootRecord& boot);

} // namespace sim
