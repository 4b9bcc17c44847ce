#include "devices/EarlierStageBases.h"

#include "devices/PchIdentity.h"

namespace vboard {

namespace {

// A DMI copy of an I/O decode, in the layout of an LPC generic range: the base, the address bits
// the decode ignores (its size, given as bits 23:16) and the enable.
constexpr uint32_t DmiIoRange(uint16_t base, uint8_t ignoredBits) {
    return (uint32_t{ignoredBits} << 16 & LPC_GENERIC_RANGE_ADDRESS_MASK) |
           (base & LPC_GENERIC_RANGE_BASE) | LPC_GENERIC_RANGE_ENABLE;
}
// A DMI copy of a memory decode: the first and last 64 KiB unit, limit in bits 31:16.
constexpr uint32_t DmiMemoryRange(uint32_t base, uint32_t last) {
    return (last & 0xFFFF0000) | base >> 16;
}
// The DMI copy of the TCO base: the base and its enable.
constexpr uint16_t DmiTcoBase(uint16_t base) {
    return static_cast<uint16_t>(base | DMI_TCO_BASE_ENABLE);
}

// Where DMI routes the PMC's cycles, by series; bit 31 of the memory range's routing enables it.
constexpr uint32_t PMC_DESTINATION_FULL = 0x23A8;
constexpr uint32_t PMC_DESTINATION_COMPACT = 0x23A0;
constexpr uint32_t DMI_MEMORY_DESTINATION_ENABLE = 1u << 31;

constexpr uint32_t DMI_ACPI_RANGE = DmiIoRange(EARLIER_STAGE_ACPI_BASE, 0xFC); // 256 ports
constexpr uint32_t DMI_PWRM_RANGE =
    DmiMemoryRange(EARLIER_STAGE_PWRM_BASE, EARLIER_STAGE_PWRM_BASE);
static_assert(DMI_ACPI_RANGE == 0x00FC1801);
static_assert(DMI_PWRM_RANGE == 0xFE00FE00);
static_assert(DmiTcoBase(EARLIER_STAGE_TCO_BASE) == 0x0402);

} // namespace

void PlaceEarlierStageBases(const EarlierStageBases& stage, Pmc& pmc, SmbusFunction& smbus,
                            DmiPort& dmi) {
    const uint32_t destination =
        stage.pchSeries == PCH_SERIES_COMPACT ? PMC_DESTINATION_COMPACT : PMC_DESTINATION_FULL;
    pmc.SetAcpiBaseAtPowerOn(EARLIER_STAGE_ACPI_BASE);
    dmi.Set(DMI_ACPI_BASE, 32, DMI_ACPI_RANGE);
    dmi.Set(DMI_ACPI_DESTINATION, 32, destination);
    pmc.SetPwrmBaseAtPowerOn(EARLIER_STAGE_PWRM_BASE);
    dmi.Set(DMI_PWRM_BASE, 32, DMI_PWRM_RANGE);
    dmi.Set(DMI_PWRM_DESTINATION, 32, DMI_MEMORY_DESTINATION_ENABLE | destination);
    if (stage.tcoPlaced) {
        smbus.SetTcoBaseAtPowerOn(EARLIER_STAGE_TCO_BASE);
        dmi.Set(DMI_TCO_BASE, 16, DmiTcoBase(EARLIER_STAGE_TCO_BASE));
    }
}

} // namespace vboard
