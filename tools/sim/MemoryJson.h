// The JSON report's "memory_buffers" member: the buffers block 5 of the memory policy points to.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace vboard {

nlohmann::ordered_json MemoryBuffersJson(const BootRecord& boot);

} // namespace vboard
