// The text report's lock audit.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

// "Lock audit: all as expected" or "Lock audit: N wrong", then each item: name, "ok" or
// "WRONG", owner, expected and found.
void AuditSection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
