// Collecting the installed memory policy and the override-gate calls into a boot's record.
#pragma once

#include "BootRecord.h"
#include "guest/Guest.h"
#include "peers/OtherModules.h"

namespace vboard {

MemoryObservations ObserveMemory(const std::vector<PpiRecord>& ppis, Guest& guest,
                                 const OtherModules& modules);

} // namespace vboard
