// Elapsed time and the I/O delay of the memory-initialisation services.
#include "core/Arithmetic.h"
#include "core/HwAccess.h"
#include "memory/MemoryInitServices.h"

uint64_t GetElapsedMilliseconds() {
    const uint32_t ratio = PLATFORM_INFO_TSC_RATIO.Get(ReadMsr64(MSR_PLATFORM_INFO));
    const uint32_t ticksPerMillisecond =
        ratio * static_cast<uint32_t>(TSC_REFERENCE_CLOCK_HZ / 1000);
    if (ticksPerMillisecond == 0) {
        return 0;
    }
    return Div64x32(ReadTsc(), ticksPerMillisecond);
}

void IoDelay() {
    (void)IoRead8(IO_DELAY_PORT); // the read is the delay
}
