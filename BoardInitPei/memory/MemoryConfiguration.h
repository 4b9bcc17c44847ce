// Filling the memory policy after its defaults: the built-in memory settings, the variables
// earlier boots saved, the board's memory description, the processor identity and the
// override-gate PPI of another module. Runs once, before MemoryPolicyPpi is installed.
#pragma once

#include "memory/MemoryPolicy.h"
#include "policy/PlatformConfigDefaults.h"

// UpdateMemoryPolicy (MemoryPolicy.h) with the settings of `config` instead of the built-in
// PlatformConfigDefaults. Always STATUS_SUCCESS.
StatusCode UpdateMemoryPolicyFrom(MemoryPolicy* policy, const PlatformConfig& config);

// Block 4 +0x40: the memory code's message level for a debug message mask.
constexpr uint8_t MemoryMessageLevel(uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    if (mask == 0x80000000) {
        return 1;
    }
    return mask == 0x80000002 ? 2 : 3;
}

// Block 4 +0x60: the memory clock in hertz from a setting in units of 10 kHz, held to
// 100..340 MHz and raised to a whole megahertz.
constexpr uint32_t MemoryClockHz(uint32_t setting10kHz) {
    constexpr uint32_t minimum = 100000000;
    constexpr uint32_t maximum = 340000000;
    constexpr uint32_t step = 1000000;
    uint32_t hz = setting10kHz * 10000; // 32-bit, as the memory code computes it
    if (hz > maximum) {
        hz = maximum;
    } else if (hz < minimum) {
        hz = minimum;
    }
    if (hz % step != 0) {
        hz += step - hz % step;
    }
    return hz;
}

// Block 0 +0x44: a size limit in MiB units from its setting.
constexpr uint16_t MemorySizeLimit(uint8_t setting) {
    if (setting == 0) {
        return 0;
    }
    return setting <= 11 ? static_cast<uint16_t>((13 - setting) * 0x100) : 0x400;
}

static_assert(MemoryMessageLevel(0x80080006) == 3 && MemoryMessageLevel(0x80000002) == 2);
static_assert(MemoryClockHz(0) == 100000000 && MemoryClockHz(12345) == 124000000 &&
              MemoryClockHz(40000) == 340000000 && MemoryClockHz(1) == 100000000);
static_assert(MemorySizeLimit(10) == 0x300 && MemorySizeLimit(12) == 0x400 &&
              MemorySizeLimit(1) == 0xC00 && MemorySizeLimit(11) == 0x200);
