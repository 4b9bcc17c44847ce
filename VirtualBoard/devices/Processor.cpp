#include "devices/Processor.h"

namespace vboard {

void ApplyProcessorModel(Bus& bus, bool mobile, uint64_t tscHz) {
    // The processor's vendor string (twelve ASCII bytes) in EBX, EDX, ECX; highest basic leaf 0x16.
    bus.SetCpuidLeaf(0, {0x16, 0x756E6547, 0x6C65746E, 0x49656E69});
    // EBX: 64-byte CLFLUSH line, 8 logical processors, APIC id 0. ECX/EDX: the feature flags of
    // this generation's core before the OS enables XSAVE (OSXSAVE clear), SMX included.
    bus.SetCpuidLeaf(1, {mobile ? CPUID_SIGNATURE_MOBILE : CPUID_SIGNATURE_DESKTOP, 0x00080800,
                         0x77FAFBFF, 0xBFEBFBFF});
    bus.SetCpuidLeaf(0x80000000, {0x80000008, 0, 0, 0});
    // 39 physical and 48 linear address bits.
    bus.SetCpuidLeaf(0x80000008, {0x00003027, 0, 0, 0});
    bus.SetTscHz(tscHz);
}

} // namespace vboard
