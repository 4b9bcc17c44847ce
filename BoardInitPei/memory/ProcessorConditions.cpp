#include "memory/ProcessorConditions.h"

#include "core/HwAccess.h"

namespace {

constexpr uint32_t CPUID_VERSION_INFO = 1;
constexpr uint32_t PCI_DEVICE_ID_OFFSET = 2;

} // namespace

ProcessorIdentity ReadProcessorIdentity() {
    uint32_t eax = 0;
    Cpuid(CPUID_VERSION_INFO, &eax, nullptr, nullptr, nullptr);
    return {eax & CPU_SIGNATURE_MASK, eax & CPU_STEPPING_MASK};
}

uint16_t ReadHostBridgeDeviceId() {
    return MmioRead16(PciExpressAddress(0, 0) + PCI_DEVICE_ID_OFFSET);
}
