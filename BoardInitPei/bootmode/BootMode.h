// Boot-mode determination: from the sleep state, power loss, a pending capsule and "BootState".
#pragma once

#include "pi/PiTypes.h"

StatusCode DetermineBootMode();
