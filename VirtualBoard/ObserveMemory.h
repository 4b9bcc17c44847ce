// Collecting the installed memory policy and the override-gate calls into a boot's record.
#pragma once

#include "BootRecord.h"
#include "guest/Guest.h"
#include "peers/OtherModules.h"

namespace vboard {

MemoryObservations ObserveMemory(const std::vector<PpiRecord>& ppis, Guest& guest,
                                 const OtherModules& modules);

// Adds the observed memory policy's bytes to the record's PPI data at its place in install
// order, where the reports find the policy records.
void AddMemoryPolicyData(BootRecord& record);

} // namespace vboard
