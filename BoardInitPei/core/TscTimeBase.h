// The module's time base: the TSC, calibrated once per boot against the ACPI PM timer. The rate
// is kept in a GUID HOB so that every delay of the boot, here and in later modules, uses it.
#pragma once

#include "core/BitField.h"
#include "pch/AcpiRegisters.h"
#include "pi/PiTypes.h"

inline constexpr uint32_t ACPI_PM_TIMER_HZ = 3579545;
// One millisecond of PM timer ticks, rounded down.
inline constexpr uint32_t TSC_CALIBRATION_TICKS = 0xDFB;
// Timer reads after which calibration stops waiting for the window to pass: about 65 ms at the
// microsecond an LPC port read takes, some sixty times the window. Only a timer that does not
// count gets there (without a PMC nothing decodes it and it reads all ones).
inline constexpr uint32_t TSC_CALIBRATION_READ_LIMIT = 0x10000;
// MSR 0xCE bits 15-8: the ratio of the TSC to the 100 MHz reference clock. The TSC of every
// processor that boots this board counts at exactly that rate.
inline constexpr uint32_t MSR_PLATFORM_INFO = 0xCE;
inline constexpr BitField PLATFORM_INFO_TSC_RATIO{15, 8};
inline constexpr uint64_t TSC_REFERENCE_CLOCK_HZ = 100'000'000;
// The TSC frequencies a HOB may hold. Any earlier module may build the frequency HOB, so its
// value is checked before every delay rests on it. No processor that boots this board counts its
// TSC below some hundreds of MHz or above about 6 GHz; the bounds leave a wide margin on both
// sides (emulators, future parts) and still refuse what can only be garbage: a rate that makes a
// 1.2 s wait last a millisecond, or one that makes every bounded poll wait for days. A HOB outside
// them counts as no HOB: the time base calibrates instead.
inline constexpr uint64_t TSC_FREQUENCY_MIN_HZ = 10'000'000;     // 10 MHz
inline constexpr uint64_t TSC_FREQUENCY_MAX_HZ = 20'000'000'000; // 20 GHz

// The frequency in the first TSC-frequency HOB that holds one in the range above (a HOB with
// fewer than 8 data bytes holds none). Without one, the calibrated frequency, kept in a new HOB:
// the search passes over the implausible HOBs of earlier modules, so the boot calibrates once.
uint64_t GetTscFrequency();
// The TSC frequency measured over the calibration window, held within the range above. A timer
// that never passes the window measures nothing: the frequency is then the processor's own ratio
// times the reference clock, and the top of the range when the processor reports no ratio, so
// that delays run long rather than short. Every result may go into the HOB, and none makes a
// later delay calibrate again.
uint64_t CalibrateTscFrequency();
void WaitTscTicks(uint64_t ticks);
// (frequency × microseconds) / 1,000,000, the remainder dropped. A product past 64 bits is held at
// the largest u64 rather than wrapped, so a long wait never turns into a short one; within the
// frequency range only waits of more than 15 minutes reach that cap.
uint64_t TscTicksForMicroseconds(uint64_t frequency, uint32_t microseconds);
// Busy-waits `microseconds` on the TSC; returns its argument.
uint32_t StallMicroseconds(uint32_t microseconds);
