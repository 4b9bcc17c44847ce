// Console and debug-port selection from the board strap.
#pragma once

#include "board/PlatformInfo.h"

// The board configuration byte from the board controller's strap window.
uint8_t ReadBoardStrap();
// Applies the console configuration and completes the working record for publication.
StatusCode ConfigureConsole(PlatformInfo* record);
