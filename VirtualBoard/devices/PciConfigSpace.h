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

inline constexpr uint16_t PCI_COMMAND_MEMORY_SPACE = 1u << 1;
inline constexpr uint16_t PCI_COMMAND_BUS_MASTER = 1u << 2;
inline constexpr uint16_t PCI_COMMAND_INTERRUPT_DISABLE = 1u << 10;

class PciConfigSpace : public RegisterBlock {
public:
    // Vendor and device id, revision and the 24-bit class code, all read-only.
    PciConfigSpace(uint16_t deviceId, uint8_t revisionId, uint32_t classCode);
};

} // namespace vboard
