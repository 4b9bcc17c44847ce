// The PCH's fixed resources: the ACPI I/O block and the power-management MMIO block (PWRM) of
// the PMC, and the TCO block of the SMBus function, each placed in its PCI function and mirrored
// to the DMI side.
#pragma once

#include "core/PciHeader.h"
#include "pi/PiTypes.h"

inline constexpr uint32_t PCH_DEVICE = 31;
inline constexpr uint32_t PCH_LPC_FUNCTION = 0;
inline constexpr uint32_t PCH_P2SB_FUNCTION = 1;
inline constexpr uint32_t PCH_PMC_FUNCTION = 2;
inline constexpr uint32_t PCH_SMBUS_FUNCTION = 4;
inline constexpr uint32_t PCH_SPI_FUNCTION = 5;

inline constexpr uint16_t PCH_ACPI_BASE = 0x1800;
// PMC register 0x40: the ACPI I/O base, bits 15:2 (bit 0 reads 1: an I/O-space base).
inline constexpr uint32_t PMC_REG_ACPI_BASE = 0x40;
inline constexpr BitField PMC_ACPI_BASE{15, 2};
inline constexpr uint16_t PMC_ACPI_BASE_MASK = PMC_ACPI_BASE.Mask();
static_assert(PMC_ACPI_BASE_MASK == 0xFFFC);
inline constexpr uint32_t PCH_PWRM_BASE = 0xFE000000;
inline constexpr uint16_t PCH_TCO_BASE = 0x400;

// PMC register 0xA4: what the platform remembers of its last power loss.
inline constexpr uint32_t PMC_REG_POWER_FLAGS = 0xA4;
inline constexpr uint16_t PMC_POWER_FLAGS_BOOT_SEEN = 1u << 0; // set once a boot has seen the rest
inline constexpr uint16_t PMC_POWER_FAILURE = 1u << 1;
inline constexpr uint16_t PMC_RTC_POWER_LOST = 1u << 2;

[[nodiscard]] StatusCode SetAcpiBase();
[[nodiscard]] StatusCode SetPwrmBase();
[[nodiscard]] StatusCode SetTcoBase();
// The PWRM base as programmed (register 0x48 with its low 16 bits cleared). A base of 0 is
// unassigned (the DMI lock kept SetPwrmBase from placing it and nothing earlier did): like an
// absent PMC it gives STATUS_UNSUPPORTED, so that no caller reaches into low memory. `base` is
// written only on success.
[[nodiscard]] StatusCode GetPwrmBase(uint32_t* base);
// The ACPI I/O base as programmed (register 0x40 AND 0xFFFC). A PMC hidden from configuration
// space still decodes its ACPI block where it was placed, so its base is then the fixed one the
// module places and uses everywhere else. A base of 0 is unassigned: STATUS_UNSUPPORTED, and
// nothing is to be accessed relative to it (ports 0 to 0xFF are the legacy DMA and interrupt
// controllers). `base` is written only on success.
[[nodiscard]] StatusCode GetAcpiBase(uint16_t* base);
