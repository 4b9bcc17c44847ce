/*
 * Decides from hardware registers whether the LAN is present, and finds its lane by using a strap
 * field as the index into one of two tables. LanPresent takes lane 0 as no lane, so neither table
 * may hold a 0.
 */
#include "policy/PchLanPresence.h"

#include "core/HwAccess.h"
#include "core/PciHeader.h"
#include "pch/PchIdentification.h"
#include "pch/PchResources.h"

constexpr uint8_t LAN_LANES_COMPACT_SERIES[] = {3, 4, 5, 9, 10};
constexpr uint8_t LAN_LANES_OTHER_SERIES[] = {4, 5, 9, 12, 13};

uint8_t GetLanLane(uint32_t series) {
    uint32_t strap = 0;
    if (PcrRead32(PCR_PORT_FLEXIBLE_IO, FLEXIBLE_IO_LAN_STRAP, &strap) != STATUS_SUCCESS ||
        LAN_STRAP_ASSIGNED.Get(strap) == 0) {
        return 0;
    }
    const uint32_t selector = LAN_STRAP_SELECTOR.Get(strap);
    const uint8_t* lanes =
        series == PCH_SERIES_COMPACT ? LAN_LANES_COMPACT_SERIES : LAN_LANES_OTHER_SERIES;
    // Both tables have five entries, so one size bounds both. Selector 2 gives lane 5 on the
    // compact series and lane 9 otherwise.
    return selector < sizeof LAN_LANES_OTHER_SERIES ? lanes[selector] : 0;
}

bool LanPresent(uint32_t series) {
    // Without a PWRM base the PMC's disable bit cannot be read; the other tests still decide.
    uint32_t pwrm = 0;
    if (GetPwrmBase(&pwrm) == STATUS_SUCCESS &&
        PWRM_LAN_DISABLED.Get(MmioRead32(pwrm + PWRM_LAN_DISABLE)) != 0) {
        return false;
    }
    if (GetLanLane(series) == 0) {
        return false;
    }
    const uint32_t spiBase = static_cast<uint32_t>(
        MmioRead32(PciExpressAddress(PCH_DEVICE, PCH_SPI_FUNCTION) + PCI_REG_BAR0) &
        SPI_BAR0_BASE.Mask());
    return MmioRead32(spiBase + SPI_LAN_REGION) != SPI_LAN_REGION_NONE;
}
