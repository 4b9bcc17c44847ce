// The text report's GPIO sections: the applied pad table with each pad's final registers, the
// GPE group mapping and the P2SB's messages, and the I2C expanders with controller 4's transfers.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

void GpioPadsSection(std::ostream& out, const vboard::BootRecord& boot);
void GpeGroupMapSection(std::ostream& out, const vboard::BootRecord& boot);
void ExpandersSection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
