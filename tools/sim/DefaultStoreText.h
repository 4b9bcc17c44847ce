// The text report's section on the default variable store.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace vboard {

// The profile, the default store HOB with its variables, and the normal-format copy.
void DefaultStoreSection(std::ostream& out, const BootRecord& boot);

} // namespace vboard
