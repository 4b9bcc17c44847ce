// The text report's memory section: the memory policy's block directory, each service-table
// entry named by the module function it points to, the buffers block 5 points to, and the
// override-gate PPI's calls. The blocks' fields are decoded with the other policy records.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

void MemoryPolicySection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
