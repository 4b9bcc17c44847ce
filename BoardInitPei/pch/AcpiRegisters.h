// The ACPI I/O block's registers the module uses, as offsets from the ACPI base and as the ports
// they are at once the base is the fixed PCH_ACPI_BASE.
#pragma once

#include "core/BitField.h"
#include "pch/PchResources.h"

inline constexpr uint16_t PM1_STATUS_OFFSET = 0x00;
inline constexpr uint16_t PM1_ENABLE_OFFSET = 0x02;
inline constexpr uint16_t PM1_CONTROL_OFFSET = 0x04;
inline constexpr uint16_t PM_TIMER_OFFSET = 0x08;
inline constexpr uint16_t SMI_STATUS_OFFSET = 0x34;
inline constexpr uint16_t GPE0_ENABLE_OFFSET = 0x9C;

inline constexpr uint16_t ACPI_PM1_STATUS = PCH_ACPI_BASE + PM1_STATUS_OFFSET;
inline constexpr uint16_t ACPI_PM1_ENABLE = PCH_ACPI_BASE + PM1_ENABLE_OFFSET;
inline constexpr uint16_t ACPI_PM1_CONTROL = PCH_ACPI_BASE + PM1_CONTROL_OFFSET;
inline constexpr uint16_t ACPI_PM_TIMER_PORT = PCH_ACPI_BASE + PM_TIMER_OFFSET;
inline constexpr uint16_t ACPI_SMI_STATUS = PCH_ACPI_BASE + SMI_STATUS_OFFSET;
inline constexpr uint16_t ACPI_GPE0_ENABLE = PCH_ACPI_BASE + GPE0_ENABLE_OFFSET;

inline constexpr uint16_t PM1_STATUS_WAKE = 1u << 15;

inline constexpr BitField PM1_CONTROL_SLEEP_TYPE{12, 10};
inline constexpr uint32_t SLEEP_TYPE_S3 = 5;
inline constexpr uint32_t SLEEP_TYPE_S4 = 6;
inline constexpr uint32_t SLEEP_TYPE_S5 = 7;
static_assert(PM1_CONTROL_SLEEP_TYPE.Value(SLEEP_TYPE_S3) == 0x1400);
static_assert(PM1_CONTROL_SLEEP_TYPE.Value(SLEEP_TYPE_S5) == 0x1C00);

inline constexpr uint32_t SMI_STATUS_TCO = 1u << 13;
