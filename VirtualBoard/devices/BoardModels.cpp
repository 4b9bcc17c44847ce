/*
 * Builds the whole set of device models from one scenario, then puts them on the bus. Construction
 * fixes identities and power-on contents, partly through setters once the members exist; attaching
 * claims ports, PCI functions and sideband ports. Several models hold or receive references to
 * others, as the SMBus host controller does to the SMBus, so they live together as members of one
 * object. The status left from an earlier run is applied separately, before the boot.
 */
#include "devices/BoardModels.h"

#include "devices/EarlierStageBases.h"
#include "devices/MchScratchPad.h"
#include "devices/Processor.h"

#include <algorithm>

namespace vboard {

namespace {

// A compact (mobile) PCH pairs with the mobile processor and its host bridge.
bool IsCompactPch(uint16_t lpcDeviceId) {
    // Only the high byte decides: 0x9D48 masks to 0x9D00 and is compact, while 0xA145 masks to
    // 0xA100 and gets the desktop parts.
    return (lpcDeviceId & 0xFF00) == 0x9D00;
}

constexpr uint16_t HOST_BRIDGE_ID_DESKTOP = 0x191F; // 4 cores, GT2
constexpr uint16_t HOST_BRIDGE_ID_MOBILE = 0x1904;  // 2 cores, GT2
constexpr uint8_t HOST_BRIDGE_REVISION = 0x07;
constexpr uint16_t GRAPHICS_ID_DESKTOP = 0x1912; // GT2
constexpr uint16_t GRAPHICS_ID_MOBILE = 0x1916;  // GT2
constexpr uint8_t GRAPHICS_REVISION = 0x06;

// Flexible-I/O port 0xCF offset 0x200: bit 31 says a lane is assigned to the integrated LAN,
// bits 28-30 select which (the lane numbers per selector are the module's to know).
constexpr uint32_t FLEXIBLE_IO_LAN_STRAP = 0x200;

bool MailboxBusy(const MemoryScenario& memory, uint32_t type) {
    return std::find(memory.mailboxBusy.begin(), memory.mailboxBusy.end(), type) !=
           memory.mailboxBusy.end();
}

FruImage FruContents(const FruScenario& fru) {
    // A raw image takes precedence, and the manufacturer and product are then ignored.
    return fru.raw ? RawFruImage(*fru.raw) : BuildFruImage(fru.manufacturer, fru.product);
}

} // namespace

// Members initialise in their declaration order, not the order written here. Keep mobile_ ahead of
// the host bridge and graphics, pchIdentity_ and me_ ahead of psf_, and acpi_ ahead of pmc_, since
// the later ones take the earlier ones as arguments. The clock must outlive this object because
// acpi_ keeps a reference to it.
BoardModels::BoardModels(const Scenario& scenario, Clock& clock)
    : mobile_(IsCompactPch(scenario.lpcDeviceId)), pmcPresent_(scenario.pmcPresent),
      tscHz_(scenario.tscHz), cpu_(scenario.cpu),
      hostBridge_(scenario.memory.hostBridgeDeviceId.value_or(mobile_ ? HOST_BRIDGE_ID_MOBILE
                                                                      : HOST_BRIDGE_ID_DESKTOP),
                  HOST_BRIDGE_REVISION, MailboxBusy(scenario.memory, MAILBOX_TYPE_PCU)),
      graphicsPresent_(scenario.memory.graphicsPresent),
      graphics_(mobile_ ? GRAPHICS_ID_MOBILE : GRAPHICS_ID_DESKTOP, GRAPHICS_REVISION),
      pchIdentity_(IdentifyPch(scenario.lpcDeviceId, scenario.lpcRevisionId)),
      me_(scenario.lpcDeviceId, scenario.lpcRevisionId, scenario.me),
      p2sb_(PchFunctionId(scenario.lpcDeviceId, 0x20), scenario.lpcRevisionId),
      spi_(PchFunctionId(scenario.lpcDeviceId, 0x24), scenario.lpcRevisionId, scenario.pch.spi0x60),
      dmi_(scenario.pch.lpcGeneric), psf_(pchIdentity_.series, me_),
      flexIo_(scenario.pch.laneOwners),
      pcie_(pchIdentity_.rootPorts, scenario.lpcDeviceId, scenario.lpcRevisionId,
            scenario.pch.rootPortConfig, scenario.pch.rootPortLaneConfig),
      tco_(clock), lpc_(scenario.lpcDeviceId, scenario.lpcRevisionId),
      acpi_(clock, scenario.pch.pmTimerStuck),
      pmc_(PchFunctionId(scenario.lpcDeviceId, 0x21), scenario.lpcRevisionId, acpi_),
      postCodes_(clock), smbus_(PchFunctionId(scenario.lpcDeviceId, 0x23), scenario.lpcRevisionId,
                                scenario.smbusFunctionPresent, smbusHost_),
      fruPresent_(scenario.fru.present), fruEeprom_(FruContents(scenario.fru)),
      spd_(scenario.memory.spd), msrMailboxes_(MailboxBusy(scenario.memory, MAILBOX_TYPE_MSR150),
                                               MailboxBusy(scenario.memory, MAILBOX_TYPE_MSR607)),
      boardController_(scenario.boardController.strap, scenario.boardController.ready),
      gpio_(scenario, mobile_) {
    DefineMchScratchPad(hostBridge_.mch());
    smbusHost_.SetStuckBusy(scenario.smbusStuckBusy);
    smbusHost_.SetByteDoneLimit(scenario.smbusByteDoneLimit);
    smbusHost_.SetDataTransactionsHang(scenario.memory.smbusHang);
    smbusHost_.SetReadScript(ReadScript(scenario.smbusReadScript));
    const RtcScenario& rtc = scenario.memory.rtc;
    rtc_.SetTime(rtc.year, rtc.month, rtc.day, rtc.hours, rtc.minutes, rtc.seconds);
    rtc_.SetUpdateStuck(rtc.updateStuck);
    for (uint32_t range = 0; range < scenario.pch.lpcGeneric.size(); ++range) {
        // The DMI copy got the same values under the same mask when dmi_ was constructed, so both
        // sides agree at power-on. Range 2, for example, lands 8 bytes after range 0.
        lpc_.Set(LPC_GENERIC_RANGE0 + 4 * range, 32,
                 scenario.pch.lpcGeneric[range] & LPC_GENERIC_RANGE_WRITABLE);
    }
    dmi_.SetLocked(scenario.pch.dmiLocked);
    smbus_.SetTcoLocked(scenario.pch.tcoLocked);
    smbus_.SetTcoBlock(tco_, TCO_IO_SIZE);
    // Bases are placed only for a locked boot, since an unlocked one leaves that work to the
    // module. The lock is already set here, yet the DMI copies can still be filled in, because
    // placement uses Set and the lock check sits in MmioWrite.
    if (scenario.pch.dmiLocked && !scenario.pch.basesUnplaced) {
        PlaceEarlierStageBases(
            {.pchSeries = pchIdentity_.series, .tcoPlaced = !scenario.pch.tcoLocked}, pmc_, smbus_,
            dmi_);
    }
    tco_.SetTimerStuck(scenario.pch.tcoTimerStuck);
    for (const auto& [index, value] : scenario.memory.cmos) {
        rtc_.SetByte(index, value);
    }
    pmc_.pwrm().Set(PWRM_LAN_DISABLE, 32, scenario.pch.pwrm0x644);
    // Beside the lane owners, the flexible-I/O port holds the LAN's lane strap, as fixed.
    flexIo_.Define(FLEXIBLE_IO_LAN_STRAP, 32, scenario.pch.lanStrap);
}

void BoardModels::Attach(Bus& bus) {
    ApplyProcessorModel(bus, mobile_, tscHz_, cpu_);
    hostBridge_.Attach(bus);
    msrMailboxes_.Attach(bus);
    // When absent, the graphics function is left unmapped, but its model still exists for the
    // accessor.
    if (graphicsPresent_) {
        bus.MapPciFunction(GRAPHICS_DEVICE, GRAPHICS_FUNCTION, graphics_);
    }
    me_.Attach(bus);
    bus.MapPciFunction(LPC_DEVICE, LPC_FUNCTION, lpc_);
    bus.MapPciFunction(P2SB_DEVICE, P2SB_FUNCTION, p2sb_);
    spi_.Attach(bus);
    bus.MapSideband(SIDEBAND_DMI, dmi_);
    bus.MapSideband(SIDEBAND_PSF1, psf_);
    sideband_.Attach(bus);
    bus.MapSideband(SIDEBAND_FLEXIBLE_IO, flexIo_);
    pcie_.Attach(bus);
    bus.MapIo(NMI_STATUS_CONTROL_PORT, 1, nmi_);
    pmc_.Attach(bus, pmcPresent_);
    smbus_.Attach(bus);
    if (fruPresent_) {
        // This only joins the EEPROM to the SMBus model; the firmware reaches it through the host
        // controller, not through a bus claim of its own.
        smbusBus_.Attach(FRU_EEPROM_ADDRESS, fruEeprom_);
    }
    spd_.Attach(smbusBus_);
    boardController_.Attach(bus);
    bus.MapIo(SUPER_IO_INDEX_PORT, SUPER_IO_PORT_COUNT, superIo_);
    bus.MapIo(PIT_FIRST_PORT, PIT_PORT_COUNT, pit_);
    bus.MapIo(RESET_CONTROL_PORT, 1, resetControl_);
    bus.MapIo(RTC_FIRST_PORT, RTC_PORT_COUNT, rtc_);
    bus.MapIo(POST_CODE_PORT, POST_CODE_PORT_COUNT, postCodes_);
    bus.MapIo(DELAY_PORT, 1, delayPort_);
    gpio_.Attach(bus, p2sb_);
}

// Uses Set rather than the write path, where writing 1 to a PM1 status bit would clear it instead
// of raising it. Each flag left false writes its bit as 0, so a second call replaces the earlier
// state rather than adding to it.
void BoardModels::SetPowerOnState(const PowerOnState& state) {
    acpi_.Registers().Set(PM1_STATUS, 16, state.wakeStatus ? PM1_WAKE_STATUS : 0);
    // The mask keeps three bits of the sleep type: 5 (S3) becomes 0x1400, while an out-of-range 9
    // would be cut to 1. The other PM1 control bits become 0.
    acpi_.Registers().Set(
        PM1_CONTROL, 32, (uint32_t{state.sleepType} << PM1_SLEEP_TYPE_SHIFT) & PM1_SLEEP_TYPE_MASK);
    pmc_.Set(PMC_GEN_PMCON_B, 8,
             (state.powerFailure ? PMC_POWER_FAILURE : 0) |
                 (state.rtcPowerLost ? PMC_RTC_POWER_LOST : 0));
    tco_.Registers().Set(TCO2_STATUS, 16,
                         (state.intrusion ? TCO2_STATUS_INTRUSION : 0) |
                             (state.tcoSecondTimeout ? TCO2_STATUS_SECOND_TIMEOUT : 0));
    // Set on its own flag, not derived from the TCO2 bits above, so a caller wanting a consistent
    // pending event must set both.
    acpi_.Registers().Set(SMI_STATUS, 32, state.tcoSmiStatus ? SMI_STATUS_TCO : 0);
}

} // namespace vboard
