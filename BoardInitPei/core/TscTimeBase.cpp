/*
 * Turns microseconds into TSC ticks and busy-waits on them. A delay first asks for the frequency,
 * which comes from a HOB if a plausible one exists and otherwise from a calibration against the PM
 * timer, whose result is stored in a new HOB. The ticks are then computed with a saturating
 * product and waited out.
 */
#include "core/TscTimeBase.h"

#include "core/Arithmetic.h"
#include "core/BoundedWait.h"
#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "pi/Guids.h"

// Only the low 24 bits of the PM timer count; bit 23 of a modular difference tells its sign.
constexpr uint32_t PM_TIMER_SIGN_BIT = 1u << 23;

static uint64_t WithinTscFrequencyRange(uint64_t frequency) {
    if (frequency < TSC_FREQUENCY_MIN_HZ) {
        return TSC_FREQUENCY_MIN_HZ;
    }
    return frequency > TSC_FREQUENCY_MAX_HZ ? TSC_FREQUENCY_MAX_HZ : frequency;
}

// A ratio of 24 gives 2.4 GHz. The largest ratio, 255, gives 25.5 GHz, which the caller brings
// down to the 20 GHz limit.
static uint64_t TscFrequencyFromPlatformRatio() {
    const uint32_t ratio = PLATFORM_INFO_TSC_RATIO.Get(ReadMsr64(MSR_PLATFORM_INFO));
    return ratio == 0 ? TSC_FREQUENCY_MAX_HZ : Mul64x32(TSC_REFERENCE_CLOCK_HZ, ratio);
}

BOUNDED_WAIT_FUNCTION uint64_t CalibrateTscFrequency() {
    const uint32_t target = IoRead32(ACPI_PM_TIMER_PORT) + TSC_CALIBRATION_TICKS;
    const uint64_t start = ReadTsc();
    bool windowPassed = false;
    for (uint32_t reads = 1; reads <= TSC_CALIBRATION_READ_LIMIT; ++reads) {
        // The difference stays small and positive until the timer passes the target, then goes
        // negative and sets bit 23, even across a 24-bit wrap. Starting at 0xFFFF00 the target is
        // 0x1000CFB; a read of 0x000CFC leaves 0xFFFFFF, so the window has passed. A timer stuck
        // at all ones always leaves 0xDFB and runs into the read limit.
        if (((target - IoRead32(ACPI_PM_TIMER_PORT)) & PM_TIMER_SIGN_BIT) != 0) {
            windowPassed = true;
            break;
        }
        if (reads < TSC_CALIBRATION_READ_LIMIT) {
            CpuPause();
        }
    }
    const uint64_t end = ReadTsc();
    if (!windowPassed) {
        return WithinTscFrequencyRange(TscFrequencyFromPlatformRatio());
    }
    // The window is about one millisecond, so 2,400,000 ticks stand for 2.4 GHz.
    return WithinTscFrequencyRange(Mul64x32(end - start, 1000));
}

constexpr uint64_t UINT64_LARGEST = ~0ull;
constexpr uint32_t MICROSECONDS_PER_SECOND = 1000000;

uint64_t GetTscFrequency() {
    uint64_t frequency;
    for (const HobHeader* hob = GetFirstGuidHob(&TSC_FREQUENCY_HOB_GUID); hob != nullptr;
         hob = GetNextGuidHob(&TSC_FREQUENCY_HOB_GUID, hob)) {
        // A HOB too short for the frequency holds none: its last bytes would be the next HOB's.
        if (hob->HobLength >= sizeof(HobGuidType) + sizeof(frequency)) {
            MemCopy(&frequency, reinterpret_cast<const HobGuidType*>(hob) + 1, sizeof(frequency));
            if (frequency >= TSC_FREQUENCY_MIN_HZ && frequency <= TSC_FREQUENCY_MAX_HZ) {
                return frequency;
            }
        }
    }
    frequency = CalibrateTscFrequency();
    BuildGuidDataHob(&TSC_FREQUENCY_HOB_GUID, &frequency, sizeof(frequency));
    return frequency;
}

uint64_t TscTicksForMicroseconds(uint64_t frequency, uint32_t microseconds) {
    // Dividing first detects an overflow without causing one, and the zero test keeps the divisor
    // valid. At 2.4 GHz, 50 microseconds give 120,000,000,000 and so 120,000 ticks.
    const uint64_t product = microseconds != 0 && frequency > Div64x32(UINT64_LARGEST, microseconds)
                                 ? UINT64_LARGEST
                                 : Mul64x64(frequency, microseconds);
    return Div64x32(product, MICROSECONDS_PER_SECOND);
}

void WaitTscTicks(uint64_t ticks) {
    const uint64_t deadline = ReadTsc() + ticks;
    while (ReadTsc() <= deadline) {
        CpuPause();
    }
}

// Without a usable frequency HOB, the calibration runs before the wait starts and adds its own
// time to the delay.
uint32_t StallMicroseconds(uint32_t microseconds) {
    const uint64_t frequency = GetTscFrequency();
    WaitTscTicks(TscTicksForMicroseconds(frequency, microseconds));
    return microseconds;
}
