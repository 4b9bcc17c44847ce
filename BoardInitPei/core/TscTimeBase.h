// The module's time base: the TSC, calibrated once per boot against the ACPI PM timer. The rate
// is kept in a GUID HOB so that every delay of the boot, here and in later modules, uses it.
#pragma once

#include "pch/AcpiRegisters.h"
#include "pi/PiTypes.h"

inline constexpr uint32_t ACPI_PM_TIMER_HZ = 3579545;
// One millisecond of PM timer ticks, rounded down.
inline constexpr uint32_t TSC_CALIBRATION_TICKS = 0xDFB;
// Timer reads after which calibration stops waiting for the window to pass: about 65 ms at the
// speed of an LPC port read, eighteen times the window. Only a timer that does not count gets
// there (without a PMC nothing decodes it and it reads all ones); the frequency measured then is
// too high, so every delay runs long rather than short.
inline constexpr uint32_t TSC_CALIBRATION_READ_LIMIT = 0x10000;
// The TSC frequencies a HOB may hold. Any earlier module may build the frequency HOB, so its
// value is checked before every delay rests on it. No processor that boots this board counts its
// TSC below some hundreds of MHz or above about 6 GHz; the bounds leave a wide margin on both
// sides (emulators, future parts) and still refuse what can only be garbage: a rate that makes a
// 1.2 s wait last a millisecond, or one that makes every bounded poll wait for days. A HOB outside
// them counts as no HOB: the time base calibrates instead.
inline constexpr uint64_t TSC_FREQUENCY_MIN_HZ = 10'000'000;     // 10 MHz
inline constexpr uint64_t TSC_FREQUENCY_MAX_HZ = 20'000'000'000; // 20 GHz

// The frequency in the first TSC-frequency HOB when it lies in the range above (a HOB with fewer
// than 8 data bytes holds none). Otherwise the calibrated one, kept in a new HOB only when there
// is none yet: a second HOB would not be found behind the first, so an implausible HOB costs each
// call a calibration instead.
uint64_t GetTscFrequency();
uint64_t CalibrateTscFrequency();
void WaitTscTicks(uint64_t ticks);
// (frequency × microseconds) / 1,000,000, the remainder dropped. A product past 64 bits is held at
// the largest u64 rather than wrapped, so a long wait never turns into a short one; within the
// frequency range only waits of more than 15 minutes reach that cap.
uint64_t TscTicksForMicroseconds(uint64_t frequency, uint32_t microseconds);
// Busy-waits `microseconds` on the TSC; returns its argument.
uint32_t StallMicroseconds(uint32_t microseconds);
