// The management engine's PCI functions (bus 0, device 22): whether each stays visible, and the
// low-power idle state of its host-interface (HECI) functions 0, 1 and 4.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t ME_DEVICE = 22;
inline constexpr uint32_t ME_FUNCTION_COUNT = 5;
// Stall count of each bounded wait on the HECI busy bit, 1 ms apart.
inline constexpr uint32_t ME_BUSY_POLL_LIMIT = 5000;

// Shows (enable 1) or hides (enable 0) ME function 0..4; other function numbers do nothing.
void SetMeDeviceFunction(uint32_t function, uint32_t enable);
// Puts a HECI function into its idle state before it is hidden.
void HeciSetIdleBit(uint32_t function);
// Brings a HECI function out of its idle state once it is visible.
void HeciClearIdleBit(uint32_t function);
