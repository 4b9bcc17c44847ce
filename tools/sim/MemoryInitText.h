// The text report's memory-code section: the services the stand-in called, its checkpoints, the
// SPD image of each slot, its SMBus transactions and what disagreed with the hardware.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

void MemoryInitSection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
