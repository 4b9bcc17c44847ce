// The processor the module runs on, as CPUID, its MSRs, GETSEC and the TSC show it: the desktop
// part (signature 0x506E3) beside a full PCH and the mobile one (0x406E3) beside a compact PCH,
// unless the scenario names another signature. It reports SMX (CPUID leaf 1 ECX bit 6) unless the
// scenario clears it. Its highest extended leaf (0x80000008 by default) and physical address
// width (39 bits) come from the scenario; leaf 0x80000008 answers only when the highest extended
// leaf reaches it. Leaves not listed read 0, as do MSRs that have no power-on value here and are
// never written.
#pragma once

#include "bus/Bus.h"
#include "scenario/Scenario.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t CPUID_SIGNATURE_DESKTOP = 0x000506E3;
inline constexpr uint32_t CPUID_SIGNATURE_MOBILE = 0x000406E3;
inline constexpr uint32_t CPUID_SMX = 1u << 6;
inline constexpr uint32_t CPUID_MAX_EXTENDED_LEAF = 0x80000000;
inline constexpr uint32_t CPUID_ADDRESS_SIZES = 0x80000008;

// Power-on MSRs a scenario may override.
// Feature control: unlocked, every feature (SGX among them) disabled.
inline constexpr uint32_t MSR_FEATURE_CONTROL = 0x3A;
inline constexpr uint64_t FEATURE_CONTROL_POWER_ON = 0;
// MTRR capabilities: 10 variable ranges, fixed ranges, write-combining, SMRR and PRMRR (bit 12).
inline constexpr uint32_t MSR_MTRR_CAPABILITIES = 0xFE;
inline constexpr uint64_t MTRR_CAPABILITIES_POWER_ON = 0x1D0A;
// Supported PRMRR sizes, bit n for 2^n MB: 32, 64 and 128 MB.
inline constexpr uint32_t MSR_PRMRR_VALID_CONFIG = 0x1FB;
inline constexpr uint64_t PRMRR_VALID_CONFIG_POWER_ON = 0xE0;

// Platform information: bits 15-8 the ratio of the TSC to the 100 MHz reference clock, from the
// TSC rate (rounded down, at most 255).
inline constexpr uint32_t MSR_PLATFORM_INFO = 0xCE;
inline constexpr uint64_t REFERENCE_CLOCK_HZ = 100'000'000;
constexpr uint64_t PlatformInfoAtPowerOn(uint64_t tscHz) {
    const uint64_t ratio = tscHz / REFERENCE_CLOCK_HZ;
    return (ratio < 0xFF ? ratio : 0xFF) << 8;
}

// The model's signature for the PCH it sits beside.
constexpr uint32_t DefaultCpuSignature(bool mobile) {
    return mobile ? CPUID_SIGNATURE_MOBILE : CPUID_SIGNATURE_DESKTOP;
}

void ApplyProcessorModel(Bus& bus, bool mobile, uint64_t tscHz, const CpuScenario& cpu);

} // namespace vboard
