// The processor and host-bridge identities that choose memory-policy values: the CPU signature
// (CPUID leaf 1 EAX without the stepping), the stepping, and the host bridge's device id.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t CPU_SIGNATURE_MASK =
    0x0FFF0FF0; // extended family and model, family, model
inline constexpr uint32_t CPU_STEPPING_MASK = 0xF;
inline constexpr uint32_t CPU_SIGNATURE_MOBILE = 0x406E0;
inline constexpr uint32_t CPU_SIGNATURE_DESKTOP = 0x506E0;

struct ProcessorIdentity {
    uint32_t Signature;
    uint32_t Stepping;
};

// The signature without its stepping, and the stepping, from one CPUID leaf 1.
ProcessorIdentity ReadProcessorIdentity();
// The 16-bit device id of bus 0 device 0 function 0.
uint16_t ReadHostBridgeDeviceId();

constexpr bool IsMobileStepping2(ProcessorIdentity cpu) {
    return cpu.Signature == CPU_SIGNATURE_MOBILE && cpu.Stepping == 2;
}

// The early steppings: mobile below stepping 2, desktop stepping 0.
constexpr bool IsEarlyProcessor(ProcessorIdentity cpu) {
    return (cpu.Signature == CPU_SIGNATURE_MOBILE && cpu.Stepping < 2) ||
           (cpu.Signature == CPU_SIGNATURE_DESKTOP && cpu.Stepping == 0);
}

// Block 1 +0x08. The desktop condition is the narrower of two that overlap (a desktop part up to
// stepping 2 meets both), so it is tested first and wins.
constexpr uint32_t Block1Flags08Default(ProcessorIdentity cpu) {
    if (cpu.Signature == CPU_SIGNATURE_DESKTOP && cpu.Stepping <= 2) {
        return 0x00AAA88A;
    }
    if ((cpu.Signature == CPU_SIGNATURE_MOBILE || cpu.Signature == CPU_SIGNATURE_DESKTOP) &&
        cpu.Stepping <= 2) {
        return 0x0002A88A;
    }
    return 0x0002A882;
}

// The host bridges whose memory controller takes block 4 +0x64 bit 26.
inline constexpr uint16_t HOST_BRIDGES_WITH_BLOCK4_BIT26[] = {0x1904, 0x190C, 0x1924, 0x5904,
                                                              0x590C};

constexpr bool HostBridgeTakesBlock4Bit26(uint16_t deviceId) {
    for (uint16_t id : HOST_BRIDGES_WITH_BLOCK4_BIT26) {
        if (id == deviceId) {
            return true;
        }
    }
    return false;
}

static_assert(Block1Flags08Default({CPU_SIGNATURE_DESKTOP, 1}) == 0x00AAA88A);
static_assert(Block1Flags08Default({CPU_SIGNATURE_MOBILE, 2}) == 0x0002A88A);
static_assert(Block1Flags08Default({CPU_SIGNATURE_DESKTOP, 3}) == 0x0002A882);
static_assert(IsEarlyProcessor({CPU_SIGNATURE_DESKTOP, 0}) &&
              !IsEarlyProcessor({CPU_SIGNATURE_DESKTOP, 1}));
