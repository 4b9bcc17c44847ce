// The processor the module runs on, as CPUID and the TSC show it: one processor generation in two
// parts, the desktop one (signature 0x506E3) beside a full PCH and the mobile one (0x406E3) beside
// a compact PCH. It reports SMX (CPUID leaf 1 ECX bit 6), so GETSEC is available. Leaves not listed
// read 0, as do MSRs never written.
#pragma once

#include "bus/Bus.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t CPUID_SIGNATURE_DESKTOP = 0x000506E3;
inline constexpr uint32_t CPUID_SIGNATURE_MOBILE = 0x000406E3;
inline constexpr uint32_t CPUID_SMX = 1u << 6;

void ApplyProcessorModel(Bus& bus, bool mobile, uint64_t tscHz);

} // namespace vboard
