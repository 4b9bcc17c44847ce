// The board controller's paged I/O window, which holds the board strap.
//
// No readiness flag survives between calls (the module has no writable data), so every wait
// polls afresh: on a ready controller that is one page select and one status read.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t BOARD_CONTROLLER_READY_POLLS = 1000;

// Polls the ready bit up to BOARD_CONTROLLER_READY_POLLS times, without delay; false when it
// never came.
[[nodiscard]] bool WaitBoardControllerReady();
