// The text report's sections on board identification and console selection.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

// The FRU EEPROM reads and the product name they gave.
void FruEepromSection(std::ostream& out, const vboard::BootRecord& boot);
// The name-table row matched, or why none was.
void BoardIdentificationSection(std::ostream& out, const vboard::BootRecord& boot);
// The strap, its console case, the wiring done and the PCD value.
void ConsoleSelectionSection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
