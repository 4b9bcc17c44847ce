// The PCI address encoders the memory-initialisation code builds its configuration accesses
// with, and its DRAM reset control, which it reaches through the PCI Express window.
#include "core/HwAccess.h"
#include "memory/MemoryInitServices.h"

namespace {

constexpr uint32_t PCI_CF8_ENABLE = 0x80000000;
constexpr BitField PCI_CF8_BUS{23, 16};
constexpr BitField PCI_CF8_DEVICE{15, 11};
constexpr BitField PCI_CF8_FUNCTION{10, 8};
constexpr BitField PCI_CF8_REGISTER{7, 0};

uint32_t LowByte(uint32_t word) {
    return word & 0xFF;
}

} // namespace

uint32_t PciCf8Address(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg) {
    return PCI_CF8_ENABLE | static_cast<uint32_t>(PCI_CF8_BUS.Value(LowByte(bus)) |
                                                  PCI_CF8_DEVICE.Value(LowByte(device)) |
                                                  PCI_CF8_FUNCTION.Value(LowByte(function)) |
                                                  PCI_CF8_REGISTER.Value(LowByte(reg)));
}

uint32_t PciExpressOffset(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg) {
    // By addition, each part unmasked beyond its byte: the caller's values are taken as given.
    return LowByte(bus) * 0x100000 + LowByte(device) * 0x8000 + LowByte(function) * 0x1000 +
           LowByte(reg);
}
static_assert((PCI_CF8_ENABLE | PCI_CF8_DEVICE.Value(31) | PCI_CF8_FUNCTION.Value(2) | 0x48) ==
              0x8000FA48);

void SetDramResetLevel(uint32_t pciExpressBase, uint32_t level) {
    const uint32_t value = MmioRead32(pciExpressBase + PMC_PWRM_BASE_OFFSET);
    const uint32_t pwrm = value & PWRM_BASE_MASK;
    // An unassigned PWRM base, or that of a PMC that does not answer, is no base: nothing to
    // write relative to it.
    if (pwrm == 0 || value == ABSENT_FUNCTION_READ) {
        return;
    }
    const uint32_t control = pwrm + PWRM_DRAM_RESET_CONTROL;
    (void)MmioWrite32(control, DRAM_RESET_LEVEL.Put(MmioRead32(control), level)); // returns value
}
