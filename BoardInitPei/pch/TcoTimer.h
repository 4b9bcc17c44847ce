// The TCO block's I/O registers at the TCO base 0x400, the SMI status bit that reports a TCO
// event, and the one run of the TCO timer made at entry.
#pragma once

#include "pch/AcpiRegisters.h"

inline constexpr uint16_t TCO_RELOAD = PCH_TCO_BASE + 0x00;
inline constexpr uint16_t TCO1_STATUS = PCH_TCO_BASE + 0x04;
inline constexpr uint16_t TCO1_STATUS_TIMEOUT = 1u << 3;
inline constexpr uint16_t TCO2_STATUS = PCH_TCO_BASE + 0x06;
inline constexpr uint16_t TCO2_STATUS_INTRUSION = 1u << 0;
inline constexpr uint16_t TCO2_STATUS_SECOND_TIMEOUT = 1u << 1;
inline constexpr uint16_t TCO1_CONTROL = PCH_TCO_BASE + 0x08;
inline constexpr uint16_t TCO1_CONTROL_TIMER_HALT = 1u << 11;
inline constexpr uint16_t TCO_TIMER = PCH_TCO_BASE + 0x12;

// Stops the TCO timer's count.
void HaltTcoTimer();
// Clears the second-timeout status left by a TCO reset.
void ClearTcoSecondTimeout();
// With a TCO event pending, lets the timer run out once (about 1.2 s) and acknowledges it.
void RunTcoTimerOnce();
