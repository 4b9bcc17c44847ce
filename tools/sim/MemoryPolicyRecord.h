// The memory policy behind MemoryPolicyPpi as the reports decode it: the header's counts and
// block offsets and every named field of the ten config blocks, from the module's own record
// declarations and bit fields. The service table is named entry by entry in the memory section
// of the text report instead.
#pragma once

#include "Records.h"

namespace sim {

const RecordLayout& MemoryPolicyLayout();

} // namespace sim
