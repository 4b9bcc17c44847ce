// The module's time base: the TSC, calibrated once per boot against the ACPI PM timer. The rate
// is kept in a GUID HOB so that every delay of the boot, here and in later modules, uses it.
#pragma once

#include "pch/PchResources.h"
#include "pi/PiTypes.h"

inline constexpr uint16_t ACPI_PM_TIMER_PORT = PCH_ACPI_BASE + 0x08;
inline constexpr uint32_t ACPI_PM_TIMER_HZ = 3579545;
// One millisecond of PM timer ticks, rounded down.
inline constexpr uint32_t TSC_CALIBRATION_TICKS = 0xDFB;
// Timer reads after which calibration stops waiting for the window to pass: about 65 ms at the
// speed of an LPC port read, eighteen times the window. Only a timer that does not count gets
// there (without a PMC nothing decodes it and it reads all ones); the frequency measured then is
// too high, so every delay runs long rather than short.
inline constexpr uint32_t TSC_CALIBRATION_READ_LIMIT = 0x10000;

uint64_t GetTscFrequency();
uint64_t CalibrateTscFrequency();
void WaitTscTicks(uint64_t ticks);
// Busy-waits `microseconds` on the TSC; returns its argument.
uint32_t StallMicroseconds(uint32_t microseconds);
