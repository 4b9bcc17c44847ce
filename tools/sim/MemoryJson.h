// The JSON report's "memory_buffers" member: the buffers block 5 of the memory policy points to.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

nlohmann::ordered_json MemoryBuffersJson(const vboard::BootRecord& boot);

} // namespace sim
