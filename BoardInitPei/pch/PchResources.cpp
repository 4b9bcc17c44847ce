#include "pch/PchResources.h"

#include "core/HwAccess.h"
#include "pch/DmiMirror.h"
#include "pch/PchIdentification.h"

// PMC register 0x44: the ACPI decode enable in bit 7, the PWRM decode enable in bit 8.
constexpr uint32_t PMC_REG_ACPI_CONTROL = 0x44;
constexpr uint8_t PMC_ACPI_ENABLE = 1u << 7;
constexpr uint16_t PMC_PWRM_ENABLE = 1u << 8;
constexpr uint16_t PMC_ACPI_BASE_KEEP = static_cast<uint16_t>(~PMC_ACPI_BASE.Mask());
static_assert(PMC_ACPI_BASE_KEEP == 0x0003);
// PMC register 0x48: the PWRM base in bits 31:16.
constexpr uint32_t PMC_REG_PWRM_BASE = 0x48;
constexpr BitField PMC_PWRM_BASE{31, 16};
constexpr uint32_t PMC_PWRM_BASE_KEEP = static_cast<uint32_t>(~PMC_PWRM_BASE.Mask());
static_assert(PMC_PWRM_BASE_KEEP == 0x0000FFFF);

// The DMI side's copy of an I/O decode: the enable in bit 0, the base in bits 15:2 and the mask
// of the address bits 7:2 that the range ignores in bits 23:18.
constexpr BitField DMI_IO_RANGE_ENABLE = Bit(0);
constexpr BitField DMI_IO_RANGE_BASE{15, 2};
constexpr BitField DMI_IO_RANGE_SIZE_MASK{23, 16};
consteval uint32_t DmiIoRange(uint16_t base, uint8_t sizeMask, bool enable) {
    return static_cast<uint32_t>(DMI_IO_RANGE_BASE.Value(base >> DMI_IO_RANGE_BASE.Low) |
                                 DMI_IO_RANGE_SIZE_MASK.Value(sizeMask) |
                                 DMI_IO_RANGE_ENABLE.Value(enable ? 1 : 0));
}
// The ACPI block's 256 bytes: address bits 7:2 ignored.
constexpr uint32_t DMI_ACPI_RANGE = DmiIoRange(PCH_ACPI_BASE, /*size mask*/ 0xFC, /*enable*/ true);
static_assert(DMI_ACPI_RANGE == 0x00FC1801);

// The DMI side's copy of a memory decode: address bits 31:16 of the base in bits 15:0 and of the
// limit in bits 31:16.
constexpr BitField DMI_MEMORY_RANGE_BASE{15, 0};
constexpr BitField DMI_MEMORY_RANGE_LIMIT{31, 16};
constexpr uint32_t PWRM_SIZE = 0x10000;
consteval uint32_t DmiMemoryRange(uint32_t base, uint32_t size) {
    return static_cast<uint32_t>(DMI_MEMORY_RANGE_BASE.Value(base >> 16) |
                                 DMI_MEMORY_RANGE_LIMIT.Value((base + size - 1) >> 16));
}
constexpr uint32_t DMI_PWRM_RANGE = DmiMemoryRange(PCH_PWRM_BASE, PWRM_SIZE);
static_assert(DMI_PWRM_RANGE == 0xFE00FE00);

// The DMI side's copy of the TCO base: the base in bits 15:5, the enable in bit 1.
constexpr BitField DMI_TCO_RANGE_ENABLE = Bit(1);
constexpr uint16_t DMI_TCO_RANGE =
    static_cast<uint16_t>(PCH_TCO_BASE | DMI_TCO_RANGE_ENABLE.Value(1));
static_assert(DMI_TCO_RANGE == 0x0402);

// Where the DMI side routes the ACPI and PWRM cycles: the PMC's destination id on each series;
// the PWRM destination also sets its enable in bit 31.
constexpr uint32_t DMI_DESTINATION_PMC_COMPACT = 0x23A0;
constexpr uint32_t DMI_DESTINATION_PMC_OTHER = 0x23A8;
constexpr uint32_t DMI_PWRM_DESTINATION_ENABLE = 1u << 31;
static_assert((DMI_PWRM_DESTINATION_ENABLE | DMI_DESTINATION_PMC_COMPACT) == 0x800023A0);

constexpr uint32_t DmiPmcDestination(uint32_t series) {
    return series == PCH_SERIES_COMPACT ? DMI_DESTINATION_PMC_COMPACT : DMI_DESTINATION_PMC_OTHER;
}

// SMBus function registers of the TCO block: the base (bits 15:5) at 0x50, the lock (bit 0) at
// 0x54 and the enable (bit 8 of the 16-bit word at 0x54, bit 0 of the byte at 0x55).
constexpr uint32_t SMBUS_REG_TCO_BASE = 0x50;
constexpr BitField SMBUS_TCO_BASE{15, 5};
constexpr uint16_t TCO_BASE_KEEP = static_cast<uint16_t>(~SMBUS_TCO_BASE.Mask());
static_assert(TCO_BASE_KEEP == 0x001F);
constexpr uint32_t SMBUS_REG_TCO_CONTROL = 0x54;
constexpr uint8_t TCO_CONTROL_LOCK = 1u << 0;
constexpr uint16_t TCO_CONTROL_ENABLE = 1u << 8;
constexpr uint32_t SMBUS_REG_TCO_CONTROL_HIGH = SMBUS_REG_TCO_CONTROL + 1;
constexpr uint8_t TCO_CONTROL_HIGH_ENABLE = TCO_CONTROL_ENABLE >> 8;
constexpr uint16_t TCO_CONTROL_ENABLE_AND_LOCK = TCO_CONTROL_ENABLE | TCO_CONTROL_LOCK;
static_assert(TCO_CONTROL_ENABLE_AND_LOCK == 0x0101);

static uint32_t PmcConfig() {
    return PciExpressAddress(PCH_DEVICE, PCH_PMC_FUNCTION);
}

static bool FunctionAbsent(uint32_t config) {
    return MmioRead16(config + PCI_REG_VENDOR_ID) == PCI_ID_ABSENT;
}

// What placing a PMC base needs first, in this order: the series (for the DMI destination), an
// unlocked DMI and a PMC that answers.
[[nodiscard]] static StatusCode PreparePmcBase(uint32_t* series, uint32_t* pmc) {
    *series = GetPchSeries();
    const StatusCode unlocked = CheckDmiUnlocked();
    if (StatusIsError(unlocked)) {
        return unlocked;
    }
    *pmc = PmcConfig();
    return FunctionAbsent(*pmc) ? STATUS_UNSUPPORTED : STATUS_SUCCESS;
}

StatusCode SetAcpiBase() {
    uint32_t series;
    uint32_t pmc;
    if (const StatusCode status = PreparePmcBase(&series, &pmc); StatusIsError(status)) {
        return status;
    }
    // The decode is off while its base moves.
    MmioAnd8(pmc + PMC_REG_ACPI_CONTROL, static_cast<uint8_t>(~PMC_ACPI_ENABLE));
    MmioAndThenOr16(pmc + PMC_REG_ACPI_BASE, PMC_ACPI_BASE_KEEP, PCH_ACPI_BASE);
    MmioOr8(pmc + PMC_REG_ACPI_CONTROL, PMC_ACPI_ENABLE);
    // The DMI offsets are aligned: neither write is refused.
    (void)DmiPcrWrite32(DMI_ACPI_BASE, DMI_ACPI_RANGE);
    (void)DmiPcrWrite32(DMI_ACPI_DESTINATION, DmiPmcDestination(series));
    return STATUS_SUCCESS;
}

StatusCode SetPwrmBase() {
    uint32_t series;
    uint32_t pmc;
    if (const StatusCode status = PreparePmcBase(&series, &pmc); StatusIsError(status)) {
        return status;
    }
    MmioAnd16(pmc + PMC_REG_ACPI_CONTROL, static_cast<uint16_t>(~PMC_PWRM_ENABLE));
    MmioAndThenOr32(pmc + PMC_REG_PWRM_BASE, PMC_PWRM_BASE_KEEP, PCH_PWRM_BASE);
    MmioOr16(pmc + PMC_REG_ACPI_CONTROL, PMC_PWRM_ENABLE);
    // The DMI offsets are aligned: neither write is refused.
    (void)DmiPcrWrite32(DMI_PWRM_BASE, DMI_PWRM_RANGE);
    (void)DmiPcrWrite32(DMI_PWRM_DESTINATION,
                        DMI_PWRM_DESTINATION_ENABLE | DmiPmcDestination(series));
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
    (void)DmiPcrWrite16(DMI_TCO_BASE, DMI_TCO_RANGE); // aligned: never refused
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
