// The DMI block's copies of the LPC decodes and of the PCH's fixed resources, in the sideband
// space of port 0xEF. Both sides must hold the same value, so every such setting is written to the
// LPC side first and then here, and not at all once the secured-register lock is set.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint16_t DMI_SECURED_REGISTER_LOCK_REG = 0x2234;
inline constexpr uint32_t DMI_SECURED_REGISTER_LOCK = 1u << 31;

inline constexpr uint16_t DMI_LPC_GENERIC_RANGE0 = 0x2730; // four 32-bit copies, 4 bytes apart
inline constexpr uint16_t DMI_BIOS_DECODE = 0x2744;
inline constexpr uint16_t DMI_GENERAL_CONTROL = 0x274C;
inline constexpr uint32_t DMI_BIOS_ON_LPC = 1u << 10; // boot BIOS strap: LPC rather than SPI
inline constexpr uint16_t DMI_LPC_IO_DECODE = 0x2770;
inline constexpr uint16_t DMI_LPC_IO_ENABLES = 0x2774;
inline constexpr uint16_t DMI_TCO_BASE = 0x2778;
inline constexpr uint16_t DMI_PWRM_BASE = 0x27AC;
inline constexpr uint16_t DMI_PWRM_DESTINATION = 0x27B0;
inline constexpr uint16_t DMI_ACPI_BASE = 0x27B4;
inline constexpr uint16_t DMI_ACPI_DESTINATION = 0x27B8;

// Success while the mirrors may be written; unsupported once the secured registers are locked.
[[nodiscard]] StatusCode CheckDmiUnlocked();
