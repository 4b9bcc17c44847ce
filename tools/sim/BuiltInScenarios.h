// The scenarios the matrix boots besides a folder's: every board name the FRU can carry, every
// strap case of console selection, every path through boot-mode determination, and both PCH
// series, each a change to the default board.
#pragma once

#include "scenario/Scenario.h"

#include <vector>

namespace sim {

// In table order; each name starts with what it varies ("board:", "strap:", "boot:", "pch:").
std::vector<vboard::Scenario> BuiltInScenarios();

} // namespace sim
