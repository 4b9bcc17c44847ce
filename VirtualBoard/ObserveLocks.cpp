/*
 * Gathers the PCH's lock bits, base addresses and decode registers from the models, with the DMI
 * copies beside the registers of the SMBus, LPC and SPI functions so that the two can be compared.
 * The power-on fields come from the scenario instead, since the models show only the present
 * state.
 */
#include "ObserveLocks.h"

namespace vboard {

LockObservations ObserveLocks(BoardModels& models, const Scenario& scenario) {
    LockObservations observed;
    DmiPort& dmi = models.dmi();
    observed.dmiLocked = dmi.Locked();
    observed.dmiLockedAtPowerOn = scenario.pch.dmiLocked;
    // Unplaced bases count only together with the DMI lock: a scenario that sets basesUnplaced
    // alone gives false here.
    observed.basesUnplacedAtPowerOn = scenario.pch.dmiLocked && scenario.pch.basesUnplaced;
    observed.tcoLockedAtPowerOn = scenario.pch.tcoLocked;

    SmbusFunction& smbus = models.smbus();
    observed.smbusFunctionPresent = smbus.Present();
    observed.tcoBase = static_cast<uint16_t>(smbus.Get(TCO_BASE, 16) & IO_BASE_32_BYTE_MASK);
    observed.tcoControl = static_cast<uint16_t>(smbus.Get(TCO_CONTROL, 16));
    // Kept as read, while tcoBase above is masked; a comparison of the two has to allow for the
    // bits the mask drops.
    observed.dmiTcoBase = static_cast<uint16_t>(dmi.Get(DMI_TCO_BASE, 16));
    observed.smbusBase = static_cast<uint32_t>(smbus.Get(SMBUS_BASE, 32));
    observed.smbusCommand = static_cast<uint16_t>(smbus.Get(PCI_COMMAND, 16));
    observed.smbusHostConfig = static_cast<uint8_t>(smbus.Get(SMBUS_HOST_CONFIG, 8));

    RegisterBlock& tco = models.tco().Registers();
    observed.tcoTimerHalted = (tco.Get(TCO1_CONTROL, 16) & TCO1_CONTROL_TIMER_HALT) != 0;
    observed.tcoTimerRunning = models.tco().Running();
    observed.tco2Status = static_cast<uint16_t>(tco.Get(TCO2_STATUS, 16));

    observed.biosOnLpc = (dmi.Get(DMI_GENERAL_CONTROL, 32) & DMI_BIOS_ON_LPC) != 0;
    // The DMI general control bit tells whether LPC or SPI serves the BIOS, and the decode is read
    // from that one, so biosOnLpc must be set first.
    observed.biosDecode =
        static_cast<uint16_t>(observed.biosOnLpc ? models.lpc().Get(LPC_BIOS_DECODE, 16)
                                                 : models.spi().Get(SPI_BIOS_DECODE, 16));
    observed.dmiBiosDecode = static_cast<uint16_t>(dmi.Get(DMI_BIOS_DECODE, 16));

    Lpc& lpc = models.lpc();
    observed.lpcIoDecode = static_cast<uint16_t>(lpc.Get(LPC_IO_DECODE, 16));
    observed.lpcIoEnables = static_cast<uint16_t>(lpc.Get(LPC_IO_ENABLES, 16));
    observed.dmiLpcIoDecode = static_cast<uint16_t>(dmi.Get(DMI_LPC_IO_DECODE, 16));
    observed.dmiLpcIoEnables = static_cast<uint16_t>(dmi.Get(DMI_LPC_IO_ENABLES, 16));
    for (uint32_t range = 0; range < LPC_GENERIC_RANGE_COUNT; ++range) {
        // The ranges are consecutive 32-bit registers in both blocks: range 2 lies 8 bytes after
        // the first.
        observed.lpcGenericRanges[range] =
            static_cast<uint32_t>(lpc.Get(LPC_GENERIC_RANGE0 + 4 * range, 32));
        observed.dmiLpcGenericRanges[range] =
            static_cast<uint32_t>(dmi.Get(DMI_LPC_GENERIC_RANGE0 + 4 * range, 32));
    }

    observed.p2sbHidden = models.p2sb().Hidden();
    observed.p2sbHiddenAtPowerOn = scenario.gpio.p2sbHidden;
    return observed;
}

} // namespace vboard
