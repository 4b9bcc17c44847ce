// Board identification from the product name in the FRU EEPROM.
#pragma once

#include "board/PlatformInfo.h"

// Fills the working record: a matched board, or the default board with BoardIdPending left at 1.
void DetectBoard(PlatformInfo* record);
