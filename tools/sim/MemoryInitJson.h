// The JSON report's "memory_init" member: what the memory-code stand-in did with the services of
// the memory policy.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace vboard {

nlohmann::ordered_json MemoryInitJson(const BootRecord& boot);

} // namespace vboard
