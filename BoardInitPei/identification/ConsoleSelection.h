// Console and debug-port selection from the board strap.
//
// The console value goes to the platform's PCD database as token CONSOLE_PCD_TOKEN; what the
// database does with it is the platform's business. A ConsoleInfoHob that already exists (from
// another module, or an earlier call) is neither replaced nor changed.
#pragma once

#include "identification/PlatformInfo.h"

// The board configuration byte from the board controller's strap window. Waits for the
// controller's ready bit each time (see WaitBoardControllerReady).
uint8_t ReadBoardStrap();
// Applies the console configuration and completes the working record for publication: Revision
// 1, PlatformFlavor 1, BoardType 0, BoardIdPending 0, Reserved7 1. Always succeeds.
[[nodiscard]] StatusCode ConfigureConsole(PlatformInfo* record);
