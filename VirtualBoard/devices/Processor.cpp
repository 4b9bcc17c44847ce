#include "devices/Processor.h"

#include <limits>

namespace vboard {

namespace {

// CPUID leaf 1 ECX/EDX: the feature flags of the core before the OS enables XSAVE (OSXSAVE
// clear), SMX included.
constexpr uint32_t CPUID1_ECX_FEATURES = 0x77FAFBFF;
constexpr uint32_t CPUID1_EDX_FEATURES = 0xBFEBFBFF;
static_assert((CPUID1_ECX_FEATURES & CPUID_SMX) != 0);

constexpr uint32_t CPUID_LINEAR_ADDRESS_BITS = 48;

} // namespace

void ApplyProcessorModel(Bus& bus, bool mobile, uint64_t tscHz, const CpuScenario& cpu) {
    // The processor's vendor string (twelve ASCII bytes) in EBX, EDX, ECX; highest basic leaf 0x16.
    bus.SetCpuidLeaf(0, {0x16, 0x756E6547, 0x6C65746E, 0x49656E69});
    // EBX: 64-byte CLFLUSH line, 8 logical processors, APIC id 0.
    bus.SetCpuidLeaf(1, {cpu.signature.value_or(DefaultCpuSignature(mobile)), 0x00080800,
                         cpu.smx ? CPUID1_ECX_FEATURES : CPUID1_ECX_FEATURES & ~CPUID_SMX,
                         CPUID1_EDX_FEATURES});
    bus.SetCpuidLeaf(CPUID_MAX_EXTENDED_LEAF, {cpu.maxExtendedLeaf, 0, 0, 0});
    // The scenario's physical address bits and 48 linear ones, where the processor has the leaf.
    if (cpu.maxExtendedLeaf >= CPUID_ADDRESS_SIZES) {
        bus.SetCpuidLeaf(CPUID_ADDRESS_SIZES,
                         {CPUID_LINEAR_ADDRESS_BITS << 8 | cpu.addressWidth, 0, 0, 0});
    }
    bus.SetTscHz(tscHz);
    bus.SetGetSecCapabilities(cpu.getsecCapabilities);
    if (cpu.rdrandStuck) {
        bus.SetRdRandFailures(std::numeric_limits<uint32_t>::max());
    }
    bus.SetMsr(MSR_FEATURE_CONTROL, FEATURE_CONTROL_POWER_ON);
    bus.SetMsr(MSR_MTRR_CAPABILITIES, MTRR_CAPABILITIES_POWER_ON);
    bus.SetMsr(MSR_PRMRR_VALID_CONFIG, PRMRR_VALID_CONFIG_POWER_ON);
    bus.SetMsr(MSR_PLATFORM_INFO, PlatformInfoAtPowerOn(tscHz));
    for (const auto& [index, value] : cpu.msrs) {
        bus.SetMsr(index, value);
    }
}

} // namespace vboard
