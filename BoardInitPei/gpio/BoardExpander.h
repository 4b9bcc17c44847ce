// The I2C GPIO expanders of the boards that have them.
#pragma once

#include "board/PlatformInfo.h"

// Returns the status of the last I2C transaction.
StatusCode ConfigureBoardExpander(const PlatformInfo* record);
