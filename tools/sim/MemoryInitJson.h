// The JSON report's "memory_init" member: what the memory-code stand-in did with the services of
// the memory policy.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

nlohmann::ordered_json MemoryInitJson(const vboard::BootRecord& boot);

} // namespace sim
