// The PCH's fixed resources: the ACPI I/O block and the power-management MMIO block (PWRM) of
// the PMC, and the TCO block of the SMBus function, each placed in its PCI function and mirrored
// to the DMI side.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t PCH_DEVICE = 31;
inline constexpr uint32_t PCH_P2SB_FUNCTION = 1;
inline constexpr uint32_t PCH_PMC_FUNCTION = 2;
inline constexpr uint32_t PCH_SMBUS_FUNCTION = 4;
inline constexpr uint32_t PCH_SPI_FUNCTION = 5;

inline constexpr uint32_t PCI_REG_VENDOR_ID_16 = 0x00;
inline constexpr uint16_t PCI_VENDOR_ABSENT = 0xFFFF;

inline constexpr uint16_t PCH_ACPI_BASE = 0x1800;
inline constexpr uint32_t PCH_PWRM_BASE = 0xFE000000;
inline constexpr uint16_t PCH_TCO_BASE = 0x400;

// PMC register 0xA4: what the platform remembers of its last power loss.
inline constexpr uint32_t PMC_REG_POWER_FLAGS = 0xA4;
inline constexpr uint16_t PMC_POWER_FAILURE = 1u << 1;
inline constexpr uint16_t PMC_RTC_POWER_LOST = 1u << 2;

StatusCode SetAcpiBase();
StatusCode SetPwrmBase();
StatusCode SetTcoBase();
// The PWRM base as programmed (register 0x48 with its low 16 bits cleared).
StatusCode GetPwrmBase(uint32_t* base);
