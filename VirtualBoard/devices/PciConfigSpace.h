// The 4 KiB PCI Express configuration space of one function, with its identity in the header.
#pragma once

#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

// The vendor id every function of the PCH reports.
inline constexpr uint16_t PCH_VENDOR_ID = 0x8086;
inline constexpr uint32_t PCI_CONFIG_SPACE_SIZE = 0x1000;

inline constexpr uint32_t PCI_VENDOR_ID = 0x00;
inline constexpr uint32_t PCI_DEVICE_ID = 0x02;
inline constexpr uint32_t PCI_COMMAND = 0x04;
inline constexpr uint32_t PCI_REVISION_ID = 0x08;
inline constexpr uint32_t PCI_CLASS_CODE = 0x09;
inline constexpr uint32_t PCI_BAR0 = 0x10;
// A memory BAR: type bits 2:1 = 10b for a 64-bit BAR; a 4 KiB block's base in bits 31:12.
inline constexpr uint32_t PCI_BAR_MEMORY_64BIT = 1u << 2;
inline constexpr uint32_t PCI_BAR_MEMORY_4K_BASE = 0xFFFFF000;

// Class codes: base class, subclass and programming interface, a byte each.
constexpr uint32_t PciClassCode(uint8_t baseClass, uint8_t subclass, uint8_t interface) {
    return uint32_t{baseClass} << 16 | uint32_t{subclass} << 8 | interface;
}
inline constexpr uint32_t PCI_CLASS_IDE = PciClassCode(0x01, 0x01, 0x85);
inline constexpr uint32_t PCI_CLASS_OTHER_MEMORY = PciClassCode(0x05, 0x80, 0x00);
inline constexpr uint32_t PCI_CLASS_HOST_BRIDGE = PciClassCode(0x06, 0x00, 0x00);
inline constexpr uint32_t PCI_CLASS_ISA_BRIDGE = PciClassCode(0x06, 0x01, 0x00);
inline constexpr uint32_t PCI_CLASS_PCI_TO_PCI_BRIDGE = PciClassCode(0x06, 0x04, 0x00);
inline constexpr uint32_t PCI_CLASS_SERIAL_16550 = PciClassCode(0x07, 0x00, 0x02);
inline constexpr uint32_t PCI_CLASS_OTHER_COMMUNICATION = PciClassCode(0x07, 0x80, 0x00);
inline constexpr uint32_t PCI_CLASS_SMBUS = PciClassCode(0x0C, 0x05, 0x00);
inline constexpr uint32_t PCI_CLASS_OTHER_SERIAL_BUS = PciClassCode(0x0C, 0x80, 0x00);
static_assert(PCI_CLASS_ISA_BRIDGE == 0x060100);

inline constexpr uint16_t PCI_COMMAND_MEMORY_SPACE = 1u << 1;
inline constexpr uint16_t PCI_COMMAND_BUS_MASTER = 1u << 2;
inline constexpr uint16_t PCI_COMMAND_INTERRUPT_DISABLE = 1u << 10;

class PciConfigSpace : public RegisterBlock {
public:
    // Vendor and device id, revision and the 24-bit class code, all read-only.
    PciConfigSpace(uint16_t deviceId, uint8_t revisionId, uint32_t classCode);
};

} // namespace vboard
