// Creation, filling and installation of the silicon policy PPIs.
#pragma once

#include "pi/PiTypes.h"

StatusCode InstallSiliconPolicies();
