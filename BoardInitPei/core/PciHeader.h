// The standard PCI configuration header (type 0): the offsets every function shares, the command
// bits and the memory BAR's fields. A function's own registers stay with its code.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

inline constexpr uint32_t PCI_REG_VENDOR_ID = 0x00; // 16 bits; read as 32 bits, the device id above
inline constexpr uint32_t PCI_REG_DEVICE_ID = 0x02;
inline constexpr uint32_t PCI_REG_COMMAND = 0x04;
inline constexpr uint32_t PCI_REG_REVISION_ID = 0x08;
inline constexpr uint32_t PCI_REG_BAR0 = 0x10;
inline constexpr uint32_t PCI_REG_BAR1 = 0x14; // the upper half of a 64-bit BAR0
inline constexpr uint32_t PCI_REG_BAR4 = 0x20;

// What a read of an absent function's vendor or device id returns.
inline constexpr uint16_t PCI_ID_ABSENT = 0xFFFF;
inline constexpr BitField PCI_ID_VENDOR{15, 0}; // of the 32-bit read at PCI_REG_VENDOR_ID

inline constexpr uint8_t PCI_COMMAND_IO_SPACE = 1u << 0;
inline constexpr uint8_t PCI_COMMAND_MEMORY_SPACE = 1u << 1;
inline constexpr uint8_t PCI_COMMAND_BUS_MASTER = 1u << 2;
inline constexpr uint8_t PCI_COMMAND_MEMORY_AND_BUS_MASTER =
    PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER;
static_assert(PCI_COMMAND_MEMORY_AND_BUS_MASTER == 0x06);

// A memory BAR: bits 2:1 its type, bits 31:4 the base.
inline constexpr BitField PCI_BAR_MEMORY_TYPE{2, 1};
inline constexpr uint32_t PCI_BAR_MEMORY_TYPE_64BIT = 2;
inline constexpr uint32_t PCI_BAR_MEMORY_BASE_MASK = 0xFFFFFFF0;

// The vendor id of the PCH's own functions.
inline constexpr uint16_t PCH_VENDOR_ID = 0x8086;
