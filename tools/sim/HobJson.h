// The fields of the HOB types the module builds after permanent memory, for the JSON HOB list:
// resource descriptors, memory allocations and the CPU HOB.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

// Adds `resource`, `allocation` or `cpu` to a HOB's entry, by its type; nothing for other types
// or a HOB too short for its layout.
void AddDecodedHobFields(nlohmann::ordered_json& entry, const vboard::HobRecord& hob);

} // namespace sim
