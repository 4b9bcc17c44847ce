// The text report's section on the default variable store.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

// The profile, the default store HOB with its variables, and the normal-format copy.
void DefaultStoreSection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
