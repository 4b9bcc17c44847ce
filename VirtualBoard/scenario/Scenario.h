// A scenario: everything about the virtual board and the rest of the firmware that a boot
// depends on. The tool reads it from TOML; DefaultScenario() is the board booted without a file.
#pragma once

#include "pi/PiTypes.h"
#include "scenario/DefaultsScenario.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct ScenarioVariable {
    std::u16string name;
    Guid guid{};
    uint32_t attributes = 0x7; // non-volatile, boot-service and runtime access
    std::vector<uint8_t> data;
};

struct ScenarioHob {
    Guid guid{};
    std::vector<uint8_t> data;
};

// Failure knobs of the PEI foundation, for exercising the module's error paths.
struct FoundationFaults {
    std::optional<uint32_t> failAllocation; // the Nth AllocatePool call (1-based) fails
    std::optional<uint32_t> poolLimit;      // bytes of pool the foundation hands out in all
    std::optional<uint32_t> failCreateHob;  // the Nth CreateHob call (1-based) fails
};

// The FRU EEPROM at SMBus address 0x57: built from the board area's two names with a valid IPMI
// FRU layout, or given byte for byte.
struct FruScenario {
    bool present = true; // absent: nothing acknowledges address 0x57
    std::string product = "mini Pellun ULT";
    std::string manufacturer = "Vexel";
    // The EEPROM's contents from offset 0 (at most 256 bytes, the rest erased to 0xFF); replaces
    // the two names.
    std::optional<std::vector<uint8_t>> raw;
};

// The flexible-I/O lane owner codes at sideband port 0xCF, 0x250..0x26C: lane L's 4-bit code in
// bits 4 * (L mod 8) + 3 .. 4 * (L mod 8) of word L div 8; 0 PCI Express, 1 USB 3.0, 2 SATA, 0xF
// no lane. The default suits the series-1 PCH of the default board: lanes 0-5 USB 3.0; lanes
// 6-21 PCI Express (root ports 0-7 on lanes 6-13, ports 8-11 on lanes 18-21 as one x4 slot);
// lanes 22-25 SATA, so SATA ports 0 and 1 fall back from lanes 18 and 19 to 22 and 23 and ports
// 2 and 3 own lanes 24 and 25; lanes 26-29 PCI Express (root ports 16-19, one x4 socket); no
// lanes past 29.
inline constexpr std::array<uint32_t, 8> DEFAULT_LANE_OWNERS = {
    0x00111111, 0x00000000, 0x22000000, 0xFF000022, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
};

// PCH state that a boot block or the last boot left behind.
struct PchScenario {
    // DMI secured-register lock (sideband 0xEF 0x2234 bit 31). The stage that set it placed the
    // ACPI, PWRM and TCO bases and their DMI copies first (devices/EarlierStageBases.h).
    bool dmiLocked = false;
    // With the DMI lock: the stage locked without placing the bases, which keep their power-on
    // values (PWRM base 0, its decode off; TCO base unset; DMI copies 0). Without the lock it
    // changes nothing: no stage placed anything, and the module places the bases itself.
    bool basesUnplaced = false;
    // LPC generic I/O ranges 0x84..0x90 and their DMI copies.
    std::array<uint32_t, 4> lpcGeneric{};
    // TCO base locked (31.4 0x54 bit 0) before anything placed it: it stays unplaced, and so does
    // its DMI copy, even where a DMI lock's stage placed the other bases.
    bool tcoLocked = false;
    bool tcoSmiStatus = false;     // SMI status 0x1834 bit 13: a TCO event is pending
    bool tcoSecondTimeout = false; // TCO2 status bit 1: the last boot ended in a TCO reset
    bool tcoTimerStuck = false;    // the TCO timer never runs out
    bool pmTimerStuck = false;     // the ACPI PM timer stands still (its count never changes)
    // The LAN's flexible-I/O strap, sideband port 0xCF offset 0x200: bit 31 a lane is assigned,
    // bits 28-30 which one. The default assigns selector 0.
    uint32_t lanStrap = 0x80000000;
    // SPI controller register 0x60 (the flash's LAN region); 0x00007FFF means no LAN region.
    uint32_t spi0x60 = 0x00030003;
    // PWRM + 0x644; bit 0 set disables the integrated LAN.
    uint32_t pwrm0x644 = 0;
    std::array<uint32_t, 8> laneOwners = DEFAULT_LANE_OWNERS;
    // The port-configuration registers of the five root-port controllers (offset 0 of sideband
    // ports 0xE0..0xE4): the function number of the controller's k-th port in bits 4k+2..4k. By
    // default every port sits at its own function: device 28 functions 0-7 (ports 0-7), device 29
    // functions 0-7 (ports 8-15), device 27 functions 0-3 (ports 16-19).
    std::array<uint32_t, 5> rootPortConfig = {0x3210, 0x7654, 0x3210, 0x7654, 0x3210};
    // How each controller's four ports share its lanes, bits 15-14 of its ports' register 0xFC:
    // 0 four x1, 1 one x2 and two x1, 2 two x2, 3 one x4. By default ports 8-11 and 16-19 each
    // form one x4 link, as the default lane owners lay them out.
    std::array<uint8_t, 5> rootPortLaneConfig = {0, 0, 3, 0, 3};
};

// What the platform remembers of how the last boot ended.
struct PowerOnScenario {
    bool wakeStatus = false;   // PM1 status bit 15
    uint8_t sleepType = 0;     // PM1 control bits 12..10 (5 = S3, 6 = S4, 7 = S5)
    bool powerFailure = false; // PMC 0xA4 bit 1
    bool rtcPowerLost = false; // PMC 0xA4 bit 2
    bool intrusion = false;    // TCO2 status bit 0: the chassis was opened
};

// The capsule PPI of the capsule module: not installed, installed with no capsule, or installed
// with an update capsule pending.
enum class CapsuleState { Absent, NoCapsule, Pending };

// The management engine's functions at device 22.
struct MeScenario {
    std::vector<uint8_t> absent; // function numbers that do not answer
    int32_t busyReads = 0;       // reads of the HECI idle register that report busy; -1: forever
};

struct BoardControllerScenario {
    uint8_t strap = 0; // the board configuration byte (window page 0x0C, port 0x982)
    bool ready = true; // whether the ready bit (page 0, port 0x904 bit 2) ever sets
};

// The GPIO communities and the P2SB that reaches their lock registers.
struct GpioScenario {
    // Pad id (0x0101000F: group 0x101, pad 15) to its 2-bit ownership code; pads not named belong
    // to the host (code 0).
    std::map<uint32_t, uint8_t> ownership;
    bool p2sbHidden = false;   // the P2SB's configuration space is hidden (0xE1 bit 0) at power-on
    bool sidebandBusy = false; // the P2SB's message interface never leaves busy
};

// One step of a device's scripted register answers (devices/ReadScript.h): for `reads` reads of
// the register at `offset` (every later read without a count), the bits in `mask` read as in
// `value`, whatever the model holds.
struct ScriptedRead {
    uint32_t offset = 0;           // the register, as the device decodes it
    uint64_t mask = 0;             // the bits replaced
    uint64_t value = 0;            // their value (bits outside `mask` are ignored)
    std::optional<uint32_t> reads; // reads it holds for; none: every later read
};

// Serial-I/O I2C controller 4 and the GPIO expanders behind it.
struct I2cScenario {
    bool present = true;       // the controller answers (configuration space and registers)
    bool disableStuck = false; // once enabled, its enable status never reports it disabled again
    std::vector<uint8_t> expanders = {0x22, 0x23}; // 7-bit addresses at which an expander answers
    // Scripted answers of the host controller's registers (offsets from BAR0, 32-bit reads).
    std::vector<ScriptedRead> readScript;
};

// The processor: its identity, what GETSEC reports and the MSRs that differ from power-on.
struct CpuScenario {
    std::optional<uint32_t> signature; // CPUID leaf 1 EAX; none: the model's for the PCH
    bool smx = true;                   // CPUID leaf 1 ECX bit 6 (safer-mode extensions)
    uint32_t getsecCapabilities = 0;   // GETSEC[CAPABILITIES] EAX
    std::map<uint32_t, uint64_t> msrs; // MSR number to its value; others keep the power-on value
    uint32_t maxExtendedLeaf = 0x80000008; // CPUID leaf 0x80000000 EAX
    // Physical address bits, CPUID leaf 0x80000008 EAX bits 7..0 (answered only when
    // maxExtendedLeaf reaches that leaf).
    uint8_t addressWidth = 39;
    bool rdrandStuck = false; // RDRAND never delivers a number (carry flag clear)
};

// A resource descriptor HOB the memory code reports when it hands over permanent memory.
struct ScenarioResource {
    uint32_t type = 0; // PI resource type: 0 system memory, 5 reserved memory...
    uint64_t start = 0;
    uint64_t length = 0;
    uint32_t attribute = 0x3C07; // present, initialised, tested, cacheable every way
};

// A memory module's SPD EEPROM in one of the four slots.
struct SpdModuleScenario {
    uint8_t slot = 0;
    // 8-bit SMBus address; none: the slot's address in block 0 +0x06 of the memory policy, which
    // the board's wiring matches.
    std::optional<uint8_t> address;
    std::vector<uint8_t> image; // 512 bytes
};

// The RTC's time at power-on (decimal; the clock holds it in BCD) and whether its update never
// ends (register A bit 7 stays set).
struct RtcScenario {
    uint16_t year = 2026; // 2000..2099
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    bool updateStuck = false;
};

// What the memory configuration reads besides the variables: the host bridge's identity, the
// integrated graphics device, the override-gate PPI of another module and the CMOS RAM; and
// what the memory code meets: SPD EEPROMs, the RTC, the mailboxes and the SMBus.
struct MemoryScenario {
    // Bus 0 device 0 function 0's device id; none: 0x191F beside a full PCH, 0x1904 beside a
    // compact one.
    std::optional<uint16_t> hostBridgeDeviceId;
    bool graphicsPresent = true; // device 2 function 0 answers
    // The override-gate PPI is installed and OverrideGateBlocked returns this byte; none: absent.
    std::optional<uint8_t> overrideGate;
    // CMOS RAM bytes at power-on by index (0x0E..0x7F the standard bank, 0x80..0xFF the upper
    // one); every other RAM byte is 0.
    std::map<uint8_t, uint8_t> cmos;
    // The resource descriptors of the permanent memory the memory code hands over, in order; by
    // default system memory from 1 MiB up to 2 GiB.
    std::vector<ScenarioResource> resources = {
        {.type = 0, .start = 0x100000, .length = 0x80000000 - 0x100000, .attribute = 0x3C07}};
    // The modules present; none given: one DDR4 module in slot 0.
    std::optional<std::vector<SpdModuleScenario>> spd;
    bool debugHook = false; // the memory code places its hook at block 5 +0xDC
    RtcScenario rtc;
    std::vector<uint32_t> mailboxBusy; // mailbox types (1..3) whose busy bit never clears
    bool smbusHang = false;            // a byte- or word-data transaction never completes
};

// A function on bus 0, "00:1F.4" in scenario files and reports (hexadecimal, as lspci writes it).
struct PciFunctionId {
    uint8_t device = 0;   // 0..31
    uint8_t function = 0; // 0..7

    auto operator<=>(const PciFunctionId&) const = default;
};

struct Scenario {
    std::string name = "default";
    BootMode bootMode = BOOT_WITH_FULL_CONFIGURATION; // what the foundation reports at entry
    uint64_t tscHz = 2'400'000'000;
    std::vector<ScenarioVariable> variables;
    std::vector<ScenarioHob> hobs;
    bool pcdPpi = true;
    // The read-only variable PPI of the variable module; without it the module's main sequence,
    // its notification on that PPI, never runs.
    bool variablePpi = true;
    bool externalTuningPpi = false; // the external tuning PPI of the PCH policy update
    // The reset-request PPI of another module: records each request and returns.
    bool resetRequestPpi = true;
    // The cache PPI of the processor's cache-control module: records each call.
    bool cachePpi = true;
    FoundationFaults faults;

    // PCH identity (LPC device id and revision).
    uint16_t lpcDeviceId = 0xA143;
    uint8_t lpcRevisionId = 0x31;
    // The power management controller (device 31 function 2) answers; absent, it reads all ones.
    bool pmcPresent = true;
    // The SMBus function (device 31 function 4, also holding the TCO base) answers.
    bool smbusFunctionPresent = true;
    // Functions that are not on this board: their configuration space reads all ones and takes
    // no writes, whatever model would answer there. Decodes they hold at power-on (a BAR placed
    // by an earlier stage) stay.
    std::vector<PciFunctionId> absentPciFunctions;
    // The SMBus host controller never becomes idle.
    bool smbusStuckBusy = false;
    // After this many received bytes the controller signals byte done no more and stays busy, as
    // when a target stretches the clock for good.
    std::optional<uint32_t> smbusByteDoneLimit;
    // Scripted answers of the SMBus host controller's ports (offsets from its I/O base).
    std::vector<ScriptedRead> smbusReadScript;
    // The board's FRU EEPROM (read by board identification).
    FruScenario fru;
    // The board controller's strap window.
    BoardControllerScenario boardController;
    PchScenario pch;
    PowerOnScenario powerOn;
    CapsuleState capsule = CapsuleState::Absent;
    MeScenario me;
    GpioScenario gpio;
    I2cScenario i2c;
    CpuScenario cpu;
    // The defaults file in the firmware volume of the board's flash.
    DefaultsScenario defaults;
    MemoryScenario memory;
};

// The board that boots when no scenario file is given: a "mini Pellun ULT" on a series-1 PCH.
Scenario DefaultScenario();

} // namespace vboard
