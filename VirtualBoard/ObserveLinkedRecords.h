// The records a policy record points to, as their consumers reach them: CpuPolicy's safer-mode
// block (the 32-bit address at offset 12, 84 bytes, absent when the address is 0). Mirrors the
// module's interface: offsets and sizes are written here from the interface, not taken from the
// module's headers.
#pragma once

#include "BootRecord.h"
#include "guest/Guest.h"

#include <vector>

namespace vboard {

// One record for each link whose owner the boot published with a non-zero address in it.
std::vector<LinkedDataRecord> ObserveLinkedRecords(Guest& guest,
                                                   const std::vector<PpiDataRecord>& ppiData);

} // namespace vboard
