/*
 * Splits a CPU signature read once into family/model and stepping, and reads the host bridge's
 * device id through the PCI Express window.
 */
#include "memory/ProcessorConditions.h"

#include "core/HwAccess.h"
#include "policy/CpuSignature.h"

namespace {

constexpr uint32_t PCI_DEVICE_ID_OFFSET = 2;

} // namespace

ProcessorIdentity ReadProcessorIdentity() {
    const uint32_t signature = GetCpuSignature();
    return {signature & CPU_SIGNATURE_FAMILY_MODEL_MASK, signature & CPU_SIGNATURE_STEPPING_MASK};
}

uint16_t ReadHostBridgeDeviceId() {
    return MmioRead16(PciExpressAddress(0, 0) + PCI_DEVICE_ID_OFFSET);
}
