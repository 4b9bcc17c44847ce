// The text report's section on what the boot had to do without (VirtualBoard/ObserveDegraded.h).
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

// One line per item, grouped by kind; one line "Degraded: nothing" when the boot lacked nothing.
void DegradedSection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
