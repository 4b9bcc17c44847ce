#include "pch/PchResources.h"

#include "core/HwAccess.h"
#include "pch/DmiMirror.h"
#include "pch/PchIdentification.h"

constexpr uint32_t PMC_REG_ACPI_CONTROL = 0x44;
constexpr uint8_t PMC_ACPI_ENABLE = 0x80;
constexpr uint16_t PMC_ACPI_BASE_KEEP = 0x0003;
constexpr uint16_t PMC_PWRM_ENABLE = 0x0100;
constexpr uint32_t PMC_REG_PWRM_BASE = 0x48;
constexpr uint32_t PMC_PWRM_BASE_KEEP = 0x0000FFFF;

// The DMI side's copy of each decode: base and limit, and the target the cycles are routed to.
constexpr uint32_t DMI_ACPI_BASE_VALUE = 0x00FC1801;
constexpr uint32_t DMI_ACPI_DESTINATION_COMPACT = 0x000023A0;
constexpr uint32_t DMI_ACPI_DESTINATION_OTHER = 0x000023A8;
constexpr uint32_t DMI_PWRM_BASE_VALUE = 0xFE00FE00;
constexpr uint32_t DMI_PWRM_DESTINATION_COMPACT = 0x800023A0;
constexpr uint32_t DMI_PWRM_DESTINATION_OTHER = 0x800023A8;
constexpr uint16_t DMI_TCO_BASE_VALUE = 0x0402;

constexpr uint32_t SMBUS_REG_TCO_BASE = 0x50;
constexpr uint32_t SMBUS_REG_TCO_CONTROL = 0x54;
constexpr uint8_t TCO_CONTROL_LOCK = 0x01;
constexpr uint32_t SMBUS_REG_TCO_CONTROL_HIGH = 0x55;
constexpr uint8_t TCO_CONTROL_HIGH_ENABLE = 0x01;
constexpr uint16_t TCO_BASE_KEEP = 0x001F;
constexpr uint16_t TCO_CONTROL_ENABLE_AND_LOCK = 0x0101;

static uint32_t PmcConfig() {
    return PciExpressAddress(PCH_DEVICE, PCH_PMC_FUNCTION);
}

static bool FunctionAbsent(uint32_t config) {
    return MmioRead16(config + PCI_REG_VENDOR_ID_16) == PCI_VENDOR_ABSENT;
}

StatusCode SetAcpiBase() {
    const uint32_t series = GetPchSeries();
    const StatusCode unlocked = CheckDmiUnlocked();
    if (StatusIsError(unlocked)) {
        return unlocked;
    }
    const uint32_t pmc = PmcConfig();
    if (FunctionAbsent(pmc)) {
        return STATUS_UNSUPPORTED;
    }
    // The decode is off while its base moves.
    MmioAnd8(pmc + PMC_REG_ACPI_CONTROL, static_cast<uint8_t>(~PMC_ACPI_ENABLE));
    MmioAndThenOr16(pmc + PMC_REG_ACPI_BASE, PMC_ACPI_BASE_KEEP, PCH_ACPI_BASE);
    MmioOr8(pmc + PMC_REG_ACPI_CONTROL, PMC_ACPI_ENABLE);
    DmiPcrWrite32(DMI_ACPI_BASE, DMI_ACPI_BASE_VALUE);
    DmiPcrWrite32(DMI_ACPI_DESTINATION, series == PCH_SERIES_COMPACT ? DMI_ACPI_DESTINATION_COMPACT
                                                                     : DMI_ACPI_DESTINATION_OTHER);
    return STATUS_SUCCESS;
}

StatusCode SetPwrmBase() {
    const uint32_t series = GetPchSeries();
    const StatusCode unlocked = CheckDmiUnlocked();
    if (StatusIsError(unlocked)) {
        return unlocked;
    }
    const uint32_t pmc = PmcConfig();
    if (FunctionAbsent(pmc)) {
        return STATUS_UNSUPPORTED;
    }
    MmioAndThenOr16(pmc + PMC_REG_ACPI_CONTROL, static_cast<uint16_t>(~PMC_PWRM_ENABLE), 0);
    MmioAndThenOr32(pmc + PMC_REG_PWRM_BASE, PMC_PWRM_BASE_KEEP, PCH_PWRM_BASE);
    MmioOr16(pmc + PMC_REG_ACPI_CONTROL, PMC_PWRM_ENABLE);
    DmiPcrWrite32(DMI_PWRM_BASE, DMI_PWRM_BASE_VALUE);
    DmiPcrWrite32(DMI_PWRM_DESTINATION, series == PCH_SERIES_COMPACT ? DMI_PWRM_DESTINATION_COMPACT
                                                                     : DMI_PWRM_DESTINATION_OTHER);
    return STATUS_SUCCESS;
}

StatusCode SetTcoBase() {
    const StatusCode unlocked = CheckDmiUnlocked();
    if (StatusIsError(unlocked)) {
        return unlocked;
    }
    const uint32_t smbus = PciExpressAddress(PCH_DEVICE, PCH_SMBUS_FUNCTION);
    if (FunctionAbsent(smbus)) {
        return STATUS_UNSUPPORTED;
    }
    if ((MmioRead8(smbus + SMBUS_REG_TCO_CONTROL) & TCO_CONTROL_LOCK) != 0) {
        return STATUS_DEVICE_ERROR;
    }
    MmioAnd8(smbus + SMBUS_REG_TCO_CONTROL_HIGH, static_cast<uint8_t>(~TCO_CONTROL_HIGH_ENABLE));
    MmioAndThenOr16(smbus + SMBUS_REG_TCO_BASE, TCO_BASE_KEEP, PCH_TCO_BASE);
    MmioOr16(smbus + SMBUS_REG_TCO_CONTROL, TCO_CONTROL_ENABLE_AND_LOCK);
    DmiPcrWrite16(DMI_TCO_BASE, DMI_TCO_BASE_VALUE);
    return STATUS_SUCCESS;
}

StatusCode GetPwrmBase(uint32_t* base) {
    if (base == nullptr) {
        return STATUS_INVALID_PARAMETER;
    }
    const uint32_t pmc = PmcConfig();
    if (FunctionAbsent(pmc)) {
        return STATUS_UNSUPPORTED;
    }
    const uint32_t programmed = MmioRead32(pmc + PMC_REG_PWRM_BASE) & ~PMC_PWRM_BASE_KEEP;
    if (programmed == 0) {
        return STATUS_UNSUPPORTED;
    }
    *base = programmed;
    return STATUS_SUCCESS;
}

StatusCode GetAcpiBase(uint16_t* base) {
    if (base == nullptr) {
        return STATUS_INVALID_PARAMETER;
    }
    const uint32_t pmc = PmcConfig();
    if (FunctionAbsent(pmc)) {
        *base = PCH_ACPI_BASE;
        return STATUS_SUCCESS;
    }
    const auto programmed =
        static_cast<uint16_t>(MmioRead16(pmc + PMC_REG_ACPI_BASE) & PMC_ACPI_BASE_MASK);
    if (programmed == 0) {
        return STATUS_UNSUPPORTED;
    }
    *base = programmed;
    return STATUS_SUCCESS;
}
