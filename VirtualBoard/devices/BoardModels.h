// Every register model of the board's devices, built from one scenario and attached to the bus
// in one call. The Board owns one; tests reach the models through the accessors.
#pragma once

#include "bus/Bus.h"
#include "bus/Clock.h"
#include "devices/AcpiIo.h"
#include "devices/BoardController.h"
#include "devices/DelayPort.h"
#include "devices/DmiPort.h"
#include "devices/FlexIoPort.h"
#include "devices/GpioModels.h"
#include "devices/GraphicsDevice.h"
#include "devices/HeciFunction.h"
#include "devices/HostBridge.h"
#include "devices/Lpc.h"
#include "devices/MeDevice.h"
#include "devices/MsrMailboxes.h"
#include "devices/NmiStatusControl.h"
#include "devices/P2sb.h"
#include "devices/PchIdentity.h"
#include "devices/PcieController.h"
#include "devices/Pit8254.h"
#include "devices/Pmc.h"
#include "devices/PostCodePort.h"
#include "devices/PsfPort.h"
#include "devices/ResetControl.h"
#include "devices/RtcCmos.h"
#include "devices/SidebandPorts.h"
#include "devices/SmbusBus.h"
#include "devices/SmbusEeprom.h"
#include "devices/SmbusFunction.h"
#include "devices/SmbusHostController.h"
#include "devices/SpdModules.h"
#include "devices/SpiFunction.h"
#include "devices/SuperIo.h"
#include "devices/TcoIo.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <vector>

namespace vboard {

// What the platform remembers from before this boot.
struct PowerOnState {
    bool wakeStatus = false;       // PM1 status bit 15: woke from a sleep state
    uint8_t sleepType = 0;         // PM1 control bits 12..10: the sleep state it woke from (5 = S3)
    bool powerFailure = false;     // PMC 0xA4 bit 1
    bool rtcPowerLost = false;     // PMC 0xA4 bit 2
    bool intrusion = false;        // TCO2 status bit 0: the chassis was opened
    bool tcoSecondTimeout = false; // TCO2 status bit 1: the last boot ended in a TCO reset
    bool tcoSmiStatus = false;     // SMI status bit 13: a TCO event is pending
};

class BoardModels {
public:
    BoardModels(const Scenario& scenario, Clock& clock);
    BoardModels(const BoardModels&) = delete;
    BoardModels& operator=(const BoardModels&) = delete;

    // Claims every model's ports, addresses and PCI functions and sets up the processor (CPUID,
    // TSC frequency). Call once, before the boot.
    void Attach(Bus& bus);
    // Before the boot: the status the module finds at power-on.
    void SetPowerOnState(const PowerOnState& state);

    // The POST codes in the order the module wrote them.
    const std::vector<uint16_t>& PostCodes() const { return postCodes_.Codes(); }
    const std::vector<uint64_t>& PostCodeTimesNs() const { return postCodes_.TimesNs(); }

    HostBridge& hostBridge() { return hostBridge_; }
    // The integrated graphics device 0:2.0 (mapped only when the scenario has it present).
    GraphicsDevice& graphics() { return graphics_; }
    // ME function 0, 1 or 4; std::out_of_range for any other.
    HeciFunction& heci(uint8_t function) { return me_.heci(function); }
    // Device 22: the ME functions and whether each is present and shown.
    MeDevice& me() { return me_; }
    const PchIdentity& pchIdentity() const { return pchIdentity_; }
    P2sb& p2sb() { return p2sb_; }
    SpiFunction& spi() { return spi_; }
    DmiPort& dmi() { return dmi_; }
    PsfPort& psf() { return psf_; }
    SidebandPorts& sideband() { return sideband_; }
    // Sideband port 0xCF: the HSIO lane owner codes.
    FlexIoPort& flexIo() { return flexIo_; }
    // The root-port controllers at sideband ports 0xE0.. and their root ports.
    PcieControllers& pcie() { return pcie_; }
    TcoIo& tco() { return tco_; }
    NmiStatusControl& nmi() { return nmi_; }
    Lpc& lpc() { return lpc_; }
    Pmc& pmc() { return pmc_; }
    AcpiIo& acpi() { return acpi_; }
    Pit8254& pit() { return pit_; }
    ResetControl& resetControl() { return resetControl_; }
    // The RTC and both banks of its CMOS RAM.
    RtcCmos& rtc() { return rtc_; }
    // Device 31 function 4: SMBus base and enables, TCO base.
    SmbusFunction& smbus() { return smbus_; }
    SmbusHostController& smbusHost() { return smbusHost_; }
    SmbusBus& smbusBus() { return smbusBus_; }
    // The FRU EEPROM (on the SMBus at 0x57 unless the scenario leaves it out).
    SmbusEeprom& fruEeprom() { return fruEeprom_; }
    // The memory modules' SPD EEPROMs on the SMBus.
    SpdModules& spd() { return spd_; }
    // The MSR 0x150 and 0x607/0x608 mailboxes; the PCU mailbox is in hostBridge().mch().
    MsrMailboxes& msrMailboxes() { return msrMailboxes_; }
    DelayPort& delayPort() { return delayPort_; }
    BoardController& boardController() { return boardController_; }
    SuperIo& superIo() { return superIo_; }
    // The GPIO communities, I2C controller 4 and its expanders.
    GpioModels& gpio() { return gpio_; }

private:
    bool mobile_;
    bool pmcPresent_;
    uint64_t tscHz_;
    CpuScenario cpu_;
    HostBridge hostBridge_;
    bool graphicsPresent_;
    GraphicsDevice graphics_;
    PchIdentity pchIdentity_;
    MeDevice me_;
    P2sb p2sb_;
    SpiFunction spi_;
    DmiPort dmi_;
    PsfPort psf_;
    SidebandPorts sideband_;
    FlexIoPort flexIo_;
    PcieControllers pcie_;
    TcoIo tco_;
    NmiStatusControl nmi_;
    Lpc lpc_;
    AcpiIo acpi_;
    Pmc pmc_;
    Pit8254 pit_;
    ResetControl resetControl_;
    RtcCmos rtc_;
    PostCodePort postCodes_;
    SmbusBus smbusBus_;
    SmbusHostController smbusHost_{smbusBus_};
    SmbusFunction smbus_;
    bool fruPresent_;
    SmbusEeprom fruEeprom_;
    SpdModules spd_;
    MsrMailboxes msrMailboxes_;
    DelayPort delayPort_;
    BoardController boardController_;
    SuperIo superIo_;
    GpioModels gpio_;
};

} // namespace vboard
