// HOBs for people: the type's name and, for the types the module and the board build, the
// fields decoded. A further HOB type is one more decoder in HobText.cpp.
#pragma once

#include "BootRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// "RESOURCE_DESCRIPTOR" for 3; "" for an unknown type.
std::string_view HobTypeName(uint16_t type);

// The lines below a HOB's heading: decoded fields, or a hex dump of what is not decoded.
std::string HobDetails(const vboard::HobRecord& hob, std::string_view indent);

} // namespace sim
