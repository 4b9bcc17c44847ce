// The JSON report's "default_store" member.
#pragma once

#include "BootRecord.h"

#include <nlohmann/json.hpp>

namespace sim {

// {profile_id, hob (hex or null), variables [{name, guid, state, attributes, data}],
//  converted (the same list from the normal-format copy, or null)}
nlohmann::ordered_json DefaultStoreJson(const vboard::BootRecord& boot);

} // namespace sim
