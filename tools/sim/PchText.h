// The text report's sections on the PCH, the boot mode and the ME functions.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

// The PCH's ids, series, stepping and port counts.
void PchSection(std::ostream& out, const vboard::BootRecord& boot);
// What the boot mode was decided from, the rule that settled it and the final value.
void BootModeSection(std::ostream& out, const vboard::BootRecord& boot);
// Each ME function: absent, shown or hidden, and a HECI function's idle state.
void MeFunctionsSection(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
