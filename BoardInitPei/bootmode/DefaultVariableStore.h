// The default variable store HOB, built from the defaults file in the firmware volumes.
#pragma once

#include "pi/PiPpi.h"

[[nodiscard]] StatusCode LoadDefaultVariableStore(const ReadOnlyVariable2Ppi* variables);
