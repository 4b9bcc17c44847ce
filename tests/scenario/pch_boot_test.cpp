// Whole boots through the PCH's early initialisation: the order of the entry point's and the
// main sequence's PCH writes, the ME functions left shown or hidden, the S3, flash-update and
// RTC-power-loss boots, and faults the boot must survive.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::CapsuleState;
using vboard::Scenario;
using vboard::TraceRecord;

// Configuration space is memory-mapped from HOST_BRIDGE, with 0x8000 bytes to a device and 0x1000
// to a function. LPC is thus device 31 function 0 (31 * 0x8000 = 0xF8000), and P2SB, PMC, SMBUS
// and SPI are its functions 1, 2, 4 and 5.
constexpr uint32_t LPC = 0xE00F8000;
constexpr uint32_t P2SB = 0xE00F9000;
constexpr uint32_t PMC = 0xE00FA000;
constexpr uint32_t SMBUS = 0xE00FC000;
constexpr uint32_t SPI = 0xE00FD000;
// DMI, PSF and FLUSH lie in the sideband window that the entry point places at 0xFD000000. Each
// port has 64 KB there, with its number in bits 16-23: 0xEF for DMI, 0xBA for PSF and 0xC7 for the
// flush register.
constexpr uint32_t DMI = 0xFDEF0000;
constexpr uint32_t PSF = 0xFDBA0000;
constexpr uint32_t HOST_BRIDGE = 0xE0000000;
constexpr uint32_t FLUSH = 0xFDC73418;

class PchBoot : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, PchBoot, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

// Takes what FindInOrder returns, one entry for each expected access in the same order. The checks
// are not fatal, so all missing steps are listed, but a caller that goes on to dereference an
// entry needs an ASSERT of its own.
void ExpectAllFound(const std::vector<std::optional<size_t>>& found) {
    for (size_t step = 0; step < found.size(); ++step) {
        EXPECT_TRUE(found[step].has_value()) << "expected access " << step << " missing or late";
    }
}

// The range is half open and only the start address counts: a 32-bit write that begins just below
// first is not in it, even if it reaches over.
bool IsWriteIn(const TraceRecord& r, uint32_t first, uint32_t end) {
    return r.kind == AccessKind::Mem && r.dir == AccessDir::Write && r.address >= first &&
           r.address < end;
}

size_t CountWrites(const std::vector<TraceRecord>& trace, uint32_t first, uint32_t end) {
    size_t count = 0;
    for (const TraceRecord& r : trace) {
        count += IsWriteIn(r, first, end);
    }
    return count;
}

// Counts only what the module itself installed; a PPI with the same GUID that was there before
// does not count.
size_t ModuleInstalls(const vboard::BootRecord& record, const Guid& guid) {
    size_t count = 0;
    for (const vboard::PpiRecord& ppi : record.ppis) {
        count += ppi.installedByModule && std::memcmp(&ppi.guid, &guid, sizeof(Guid)) == 0;
    }
    return count;
}

// Values written in full are matched exactly. Registers that are read and modified are listed
// without a value, and the bits that matter are checked afterwards. Low bits of a base are flags:
// 0x0401 stands for TCO base 0x400, whose offsets 6 and 8 are the ports 0x406 and 0x408 further
// down.
TEST_P(PchBoot, EntryPointPlacesThePchResourcesInOrder) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    const auto found =
        FindInOrder(boot.trace, {
                                    MemWrite(32, P2SB + 0x10, 0xFD000000),
                                    MemWrite(8, P2SB + 0x04),
                                    // ACPI base: decode off, base, decode on, DMI copies.
                                    MemWrite(8, PMC + 0x44),
                                    MemWrite(16, PMC + 0x40, 0x1801),
                                    MemWrite(8, PMC + 0x44),
                                    MemWrite(32, DMI + 0x27B4, 0x00FC1801),
                                    MemWrite(32, DMI + 0x27B8, 0x23A8),
                                    // PWRM base.
                                    MemWrite(16, PMC + 0x44),
                                    MemWrite(32, PMC + 0x48, 0xFE000000),
                                    MemWrite(16, PMC + 0x44),
                                    MemWrite(32, DMI + 0x27AC, 0xFE00FE00),
                                    MemWrite(32, DMI + 0x27B0, 0x800023A8),
                                    // TCO base, enabled and locked.
                                    MemWrite(8, SMBUS + 0x55),
                                    MemWrite(16, SMBUS + 0x50, 0x0401),
                                    MemWrite(16, SMBUS + 0x54),
                                    MemWrite(16, DMI + 0x2778, 0x0402),
                                    // LPC decodes, each LPC first and then its DMI copy.
                                    MemWrite(16, LPC + 0x80, 0x0010),
                                    MemWrite(16, DMI + 0x2770, 0x0010),
                                    MemWrite(16, LPC + 0x82, 0x3F0F),
                                    MemWrite(16, DMI + 0x2774, 0x3F0F),
                                    MemWrite(16, SPI + 0xD8, 0xFFCF),
                                    MemWrite(16, DMI + 0x2744, 0xFFCF),
                                    MemWrite(32, 0xFDC33400),
                                    MemWrite(32, 0xFDC431FC),
                                    IoWrite(16, 0x408),
                                    IoRead(8, 0x406),
                                    IoWrite(8, 0x406, 0x02),
                                    IoWrite(8, 0x61),
                                    MemWrite(32, 0xFDC431FC),
                                    // The interval timer comes after the PCH.
                                    IoWrite(8, 0x43, 0x54),
                                });
    ExpectAllFound(found);
    ASSERT_TRUE(found[14].has_value() && found[24].has_value() && found[28].has_value());
    // Steps count from 0 in the list above: 14 is SMBUS + 0x54, 23 and 28 are the two writes to
    // 0xFDC431FC, 24 is port 0x408 and 27 is port 0x61. Adding or removing a line in the list
    // shifts these numbers.
    EXPECT_EQ(boot.trace[*found[14]].value & 0x0101, 0x0101u) << "TCO enable and lock";
    // Bit 17 is set before the TCO timer is halted and cleared again at step 28, so the pair of
    // writes encloses the port accesses.
    EXPECT_EQ(boot.trace[*found[23]].value & 0x20000, 0x20000u);
    EXPECT_EQ(boot.trace[*found[24]].value & 0x0800, 0x0800u) << "TCO timer halted";
    EXPECT_EQ(boot.trace[*found[27]].value & 0x0C, 0x0Cu);
    EXPECT_EQ(boot.trace[*found[28]].value & 0x20000, 0u) << "bit 17 cleared again";
}

TEST_P(PchBoot, EverySidebandWriteIsFollowedByTheClaimedFlushRead) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    size_t writes = 0;
    // Stopping one record early keeps trace[i + 1] in range, and writing the bound as i + 1 also
    // avoids an unsigned wrap on an empty trace.
    for (size_t i = 0; i + 1 < boot.trace.size(); ++i) {
        if (IsWriteIn(boot.trace[i], 0xFD000000, 0xFE000000)) {
            ++writes;
            // The read must be the very next record; any access in between, even another sideband
            // write, fails.
            EXPECT_TRUE(Matches(boot.trace[i + 1], MemRead(32, FLUSH))) << "after access " << i;
            EXPECT_FALSE(boot.trace[i + 1].unclaimed);
        }
    }
    // Without a lower limit the test would pass on a boot that made no sideband writes at all.
    EXPECT_GT(writes, 20u);
}

TEST_P(PchBoot, PchAndMeAccessesAreAllClaimed) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    for (const TraceRecord& r : boot.trace) {
        // The ranges are the sideband window, functions 0-5 of device 31, and functions 0-4 of
        // device 22 (22 * 0x8000 = 0xB0000). Of function 3 of device 31 only the register at
        // offset 0 may go unclaimed; an access to its other registers still has to be claimed.
        const bool pchMemory =
            r.kind == AccessKind::Mem &&
            ((r.address >= 0xFD000000 && r.address < 0xFE000000) ||
             (r.address >= 0xE00F8000 && r.address < 0xE00FE000 && r.address != 0xE00FB000) ||
             (r.address >= 0xE00B0000 && r.address < 0xE00B5000));
        // The ports at the TCO base 0x400 and the ACPI base 0x1800, and port 0x61. These follow
        // the bases that the entry point programs, so a changed base has to be changed here too.
        const bool pchPorts = r.kind == AccessKind::Io &&
                              ((r.address >= 0x400 && r.address < 0x420) ||
                               (r.address >= 0x1800 && r.address < 0x1900) || r.address == 0x61);
        // Accesses outside both sets may go unclaimed; this test does not judge them.
        EXPECT_FALSE((pchMemory || pchPorts) && r.unclaimed)
            << "unclaimed access to 0x" << std::hex << r.address;
    }
}

TEST_P(PchBoot, MainSequenceShowsAndHidesTheMeFunctionsThenOpensTheBoardWindow) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    // The interval timer write comes after the entry point's PCH work and serves as the dividing
    // mark. The entry point makes some of the same writes, such as SPI + 0xD8 and port 0x408, and
    // a search from the start of the trace would find those first.
    const auto mainStart = FindInOrder(boot.trace, {IoWrite(8, 0x43, 0x54)});
    ASSERT_TRUE(mainStart[0].has_value());
    // The copy starts at the mark itself, so indices found in it count from there and must be used
    // with afterEntry, not with boot.trace.
    const std::vector<TraceRecord> afterEntry(
        boot.trace.begin() + static_cast<std::ptrdiff_t>(*mainStart[0]), boot.trace.end());
    const auto found =
        FindInOrder(afterEntry, {
                                    MemWrite(16, SPI + 0xD8, 0xFFCF),
                                    MemWrite(16, DMI + 0x2744, 0xFFCF),
                                    MemWrite(32, 0xFDC33400),
                                    MemWrite(32, 0xFDC6000C),
                                    // Function 0 shown, then brought out of its idle state.
                                    MemWrite(32, PSF + 0x61C),
                                    MemWrite(32, 0xFED1A800),
                                    // Functions 1 and 4 put into idle, then hidden.
                                    MemWrite(32, 0xFED1B800),
                                    MemWrite(32, PSF + 0x41C),
                                    MemWrite(32, 0xFED1C800),
                                    MemWrite(32, PSF + 0x31C),
                                    // Functions 3 and 2 shown.
                                    MemWrite(32, PSF + 0x71C),
                                    MemWrite(32, PSF + 0x81C),
                                    IoWrite(16, 0x408),
                                    IoWrite(8, 0x406, 0x02),
                                    MemWrite(32, LPC + 0x84, 0x000C06A1),
                                    MemWrite(32, DMI + 0x2730, 0x000C06A1),
                                    IoWrite(8, 0x61),
                                    // The power-management clean-up comes after.
                                    IoWrite(16, 0x1802, 0),
                                });
    ExpectAllFound(found);
    ASSERT_TRUE(found[5].has_value() && found[6].has_value() && found[7].has_value());
    // Step 5 is the write at 0xFED1A800 for function 0, and step 6 the one at 0xFED1B800 for
    // function 1. Bit 2 is the idle request: clear to bring function 0 out, set to put function 1
    // in.
    EXPECT_EQ(afterEntry[*found[5]].value & 0x4, 0u);
    EXPECT_EQ(afterEntry[*found[6]].value & 0x4, 0x4u);
    // Step 7 is function 1's PSF register, where bit 8 hides it. The list above requires this
    // write to come after the idle request.
    EXPECT_EQ(afterEntry[*found[7]].value & 0x100, 0x100u);

    // Fatal because entries 0 and 1 are indexed after the loop.
    ASSERT_EQ(boot.record.pch.meFunctions.size(), 5u);
    for (const vboard::MeFunctionRecord& me : boot.record.pch.meFunctions) {
        EXPECT_TRUE(me.present);
        // The expected state is computed from the function number: 1 and 4 hidden, 0, 2 and 3
        // shown. The conversion to int makes the message print a number, since a byte-sized type
        // would be streamed as a character.
        EXPECT_EQ(me.hidden, me.function == 1 || me.function == 4) << int{me.function};
    }
    EXPECT_EQ(boot.record.pch.meFunctions[0].idle, false);
    EXPECT_EQ(boot.record.pch.meFunctions[1].idle, true);
}

TEST_P(PchBoot, S3ResumeRestoresTheLegacyRegionsLastAndInstallsNoNonS3Ppi) {
    Scenario scenario = vboard::DefaultScenario();
    // The wake status together with sleep type 5 makes the module choose S3 resume. The
    // RTC-power-loss test sets the same pair and must still get another boot mode.
    scenario.powerOn.wakeStatus = true;
    scenario.powerOn.sleepType = 5;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_EQ(boot.record.bootMode, BOOT_ON_S3_RESUME);
    // The master boot mode PPI is installed in S3 too; only the non-S3 one is held back.
    EXPECT_EQ(ModuleInstalls(boot.record, MASTER_BOOT_MODE_PPI_GUID), 1u);
    EXPECT_EQ(ModuleInstalls(boot.record, NON_S3_BOOT_PPI_GUID), 0u);
    // Woken from S3, the clean-up finds the wake status set and leaves PM1 control alone; the
    // host bridge follows.
    ExpectAllFound(FindInOrder(boot.trace, {IoWrite(32, 0x189C, 0), IoRead(16, 0x1800),
                                            MemWrite(8, HOST_BRIDGE + 0x80, 0x30),
                                            MemWrite(8, HOST_BRIDGE + 0x85, 0x33),
                                            MemWrite(8, HOST_BRIDGE + 0x86, 0x33)}));
    // No 32-bit write to PM1 control, at ACPI base + 4, may occur anywhere in the boot, whatever
    // its value.
    EXPECT_EQ(CountMatching(boot.trace, IoWrite(32, 0x1804)), 0u);
    EXPECT_TRUE(boot.record.pch.wakeStatusAtEnd);
}

TEST_P(PchBoot, PendingCapsuleGivesAFlashUpdate) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.capsule = CapsuleState::Pending;
    scenario.variables.push_back({u"BootState", BOOT_STATE_VARIABLE_GUID, 7, {0}});
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_EQ(boot.record.bootMode, BOOT_ON_FLASH_UPDATE);
    // The capsule state is asked for exactly once.
    EXPECT_EQ(boot.record.pch.capsuleChecks, 1u);
    EXPECT_EQ(ModuleInstalls(boot.record, NON_S3_BOOT_PPI_GUID), 1u);
    // The host bridge write that an S3 resume must make has no place in a flash update.
    EXPECT_EQ(CountMatching(boot.trace, MemWrite(8, HOST_BRIDGE + 0x80)), 0u);
}

TEST_P(PchBoot, RtcPowerLossBootsWithDefaultSettings) {
    Scenario scenario = vboard::DefaultScenario();
    // The wake from S3 and the pending capsule would each choose another boot mode by themselves.
    // Setting all three shows that lost RTC power takes precedence.
    scenario.powerOn.rtcPowerLost = true;
    scenario.powerOn.wakeStatus = true;
    scenario.powerOn.sleepType = 5;
    scenario.capsule = CapsuleState::Pending;
    scenario.variables.push_back({u"BootState", BOOT_STATE_VARIABLE_GUID, 7, {0}});
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_EQ(boot.record.bootMode, BOOT_WITH_DEFAULT_SETTINGS);
    EXPECT_EQ(ModuleInstalls(boot.record, NON_S3_BOOT_PPI_GUID), 1u);
    // Unlike on the S3 path, the wake status does not last to the end of the boot.
    EXPECT_FALSE(boot.record.pch.wakeStatusAtEnd);
    // The RTC-power-lost flag survives the clean-up, which only drops the power-failure bit.
    const auto cleanUp = FindInOrder(boot.trace, {MemWrite(8, PMC + 0xA4)});
    ASSERT_TRUE(cleanUp[0].has_value());
    EXPECT_EQ(boot.trace[*cleanUp[0]].value, 0x05u);
}

// Each case changes one thing in a default scenario and names the address range that must then
// stay unwritten.
struct FaultCase {
    std::string name;
    std::function<void(Scenario&)> apply;
    uint32_t untouchedFirst; // no write lands in [first, end)
    uint32_t untouchedEnd;
};

const FaultCase FAULTS[] = {
    {"DmiLocked", [](Scenario& s) { s.pch.dmiLocked = true; }, DMI, DMI + 0x10000},
    {"PmcAbsent", [](Scenario& s) { s.pmcPresent = false; }, PMC + 0x40, PMC + 0x4C},
    {"TcoLocked", [](Scenario& s) { s.pch.tcoLocked = true; }, SMBUS + 0x50, SMBUS + 0x56},
    {"GenericRangesAllInUse",
     [](Scenario& s) {
         // One value for each of the four 32-bit registers from LPC + 0x84 up to 0x94, all with
         // bit 0 set. On the default board the module puts 0x000C06A1 in the first of them; with
         // none free it must not overwrite any.
         s.pch.lpcGeneric = {0x00040081, 0x000C0201, 0x00040301, 0x000C0401};
     },
     LPC + 0x84, LPC + 0x94},
    {"MeFunctionsAbsent",
     [](Scenario& s) {
         // The forbidden range covers the three 4 KB windows at 0xFED1A000, 0xFED1B000 and
         // 0xFED1C000, through which functions 0, 1 and 4 are otherwise reached.
         s.me.absent = {0, 1, 2, 3, 4};
     },
     0xFED1A000, 0xFED1D000},
};

class PchFault : public testing::TestWithParam<std::tuple<std::string, FaultCase>> {};

INSTANTIATE_TEST_SUITE_P(Faults, PchFault,
                         testing::Combine(testing::ValuesIn(BACKENDS), testing::ValuesIn(FAULTS)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(PchFault, TheBootGoesOnWithoutWritingWhatTheFaultForbids) {
    const auto& [backend, fault] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    fault.apply(scenario);
    const ScenarioBoot boot = BootScenario(backend, scenario);
    // A boot that stopped early would also leave the range unwritten. The two statuses and the
    // installed reset PPI show that the module got past the fault.
    EXPECT_EQ(boot.record.entryStatus, STATUS_SUCCESS);
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    EXPECT_EQ(ModuleInstalls(boot.record, RESET_PPI_GUID), 1u);
    EXPECT_TRUE(boot.record.defects.empty());
    EXPECT_EQ(CountWrites(boot.trace, fault.untouchedFirst, fault.untouchedEnd), 0u);
}

// A DMI locked before the module, on a board that maps GPIO groups to GPE (the default board
// 0x42, taken when the FRU does not answer) on series 1: the stage that locked it placed the PWRM
// base first, and the group map is programmed there; a stage that placed nothing leaves the PWRM
// base unassigned (0), and nothing may be written relative to it.
struct LockedDmiCase {
    std::string name;
    bool basesUnplaced;
    // With nullopt the record must hold no map at all, which is different from a map of 0.
    std::optional<uint32_t> pwrmGpeMap; // PWRM + 0x120 at the end of the boot
};

const LockedDmiCase LOCKED_DMI[] = {
    {"BasesPlaced", false, 0x436},
    {"BasesUnplaced", true, std::nullopt},
};

class LockedDmiBoot : public testing::TestWithParam<std::tuple<std::string, LockedDmiCase>> {};

INSTANTIATE_TEST_SUITE_P(Stages, LockedDmiBoot,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::ValuesIn(LOCKED_DMI)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(LockedDmiBoot, TheGpeMapGoesToThePlacedPwrmBaseOrNowhere) {
    const auto& [backend, c] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    scenario.pch.dmiLocked = true;
    scenario.pch.basesUnplaced = c.basesUnplaced;
    scenario.fru.present = false;
    const ScenarioBoot boot = BootScenario(backend, scenario);
    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});
    EXPECT_EQ(boot.record.entryStatus, STATUS_SUCCESS);
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    // The lock covers the whole 64 KB of the DMI port, so none of the copies that an unlocked boot
    // makes there may appear.
    EXPECT_EQ(CountWrites(boot.trace, DMI, DMI + 0x10000), 0u);
    for (const TraceRecord& r : boot.trace) {
        // With a PWRM base of 0 the map register would come out at address 0x120, so an access in
        // the lowest 4 KB reveals a base used without a check.
        EXPECT_FALSE(r.kind == AccessKind::Mem && r.address < 0x1000)
            << "access at 0x" << std::hex << r.address;
    }
    EXPECT_EQ(boot.record.gpio.pwrmGpeMap, c.pwrmGpeMap);
    // The main sequence's writes; the memory code after it sets the DRAM reset level there too.
    ASSERT_TRUE(boot.record.memoryInit.has_value());
    // Keeps the records before firstAccess, the index at which the memory code's own accesses
    // begin.
    const std::vector<TraceRecord> mainSequence(
        boot.trace.begin(),
        boot.trace.begin() + static_cast<std::ptrdiff_t>(boot.record.memoryInit->firstAccess));
    // Covers 64 KB from the PWRM base 0xFE000000. The count of 1 below means that the map is the
    // only thing the module writes there.
    const size_t pwrmWrites = CountWrites(mainSequence, 0xFE000000, 0xFE010000);
    if (c.pwrmGpeMap) {
        // The map is merged into the register, so a read of it has to come before the write.
        ExpectAllFound(FindInOrder(
            boot.trace, {MemRead(32, 0xFE000120), MemWrite(32, 0xFE000120, *c.pwrmGpeMap)}));
        EXPECT_EQ(pwrmWrites, 1u);
    } else {
        EXPECT_EQ(pwrmWrites, 0u);
    }
    // The communities take the same map either way.
    ASSERT_EQ(boot.record.gpio.communities.size(), 4u);
    for (const vboard::GpeMapObservation& community : boot.record.gpio.communities) {
        // The communities hold the same three 4-bit group choices eight bits higher than the PWRM
        // register does: a value of 0x00043600 gives 0x436.
        EXPECT_EQ((community.value >> 8) & 0xFFF, 0x436u) << int{community.portId};
    }
}

// A wait the report must show: the function that polled, its attempts and how it ended.
struct ExpectedWait {
    std::string function;
    uint64_t attempts;
    vboard::WaitOutcome outcome;
};

// The time limits and the list of waits check each other: the attempts show how often the module
// polled, and the virtual time shows that it really paused between polls.
struct WaitCase {
    std::string name;
    std::function<void(Scenario&)> apply;
    uint64_t minNs; // the bounded waits' virtual time, and a little more for the rest of the boot
    uint64_t maxNs;
    std::vector<ExpectedWait> waits;
};

// Each lower limit is polls times interval: 2 * 5000 * 1 ms = 10 s, 2 * 40 * 1 ms = 80 ms, 150 *
// 10 ms = 1.5 s and 120 * 10 ms = 1.2 s. An attempt made before the loop adds one to the count but
// no stall, hence 5001 and 41. The upper limits allow 100 ms more, or 10 ms in the short HECI
// case.
const WaitCase WAITS[] = {
    // Two waits of 5000 stalls of 1 ms on HECI 1's busy bit (the second one's first read is
    // made before the loop); the first stall calibrates the TSC, so its run starts after it.
    {"HeciBusyForever",
     [](Scenario& s) { s.me.busyReads = -1; },
     10'000'000'000,
     10'100'000'000,
     {{"WaitWhileBusy", 5000, vboard::WaitOutcome::RanOut},
      {"WaitWhileBusy", 5001, vboard::WaitOutcome::RanOut}}},
    // The engine reports busy for 40 reads, then idle.
    {"HeciBusyForAWhile",
     [](Scenario& s) { s.me.busyReads = 40; },
     80'000'000,
     90'000'000,
     {{"WaitWhileBusy", 40, vboard::WaitOutcome::Done},
      {"WaitWhileBusy", 41, vboard::WaitOutcome::Done}}},
    // 150 polls 10 ms apart for a time-out that never comes, after the first read.
    {"TcoTimerNeverRunsOut",
     [](Scenario& s) {
         // The SMI status is what makes the module run the timer, as the next case shows by
         // setting it alone; the stuck timer then keeps the run from ending before its last poll.
         s.pch.tcoSmiStatus = true;
         s.pch.tcoTimerStuck = true;
     },
     1'500'000'000,
     1'600'000'000,
     {{"RunTcoTimerOnce", 150, vboard::WaitOutcome::RanOut}}},
    // The timer runs out after its two periods of 0.6 s.
    {"TcoTimerRunsOut",
     [](Scenario& s) { s.pch.tcoSmiStatus = true; },
     1'200'000'000,
     1'300'000'000,
     {{"RunTcoTimerOnce", 120, vboard::WaitOutcome::Done}}},
};

class PchWait : public testing::TestWithParam<std::tuple<std::string, WaitCase>> {};

INSTANTIATE_TEST_SUITE_P(Waits, PchWait,
                         testing::Combine(testing::ValuesIn(BACKENDS), testing::ValuesIn(WAITS)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(PchWait, BoundedWaitsCostVirtualTimeAndTheBootCompletes) {
    const auto& [backend, wait] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    wait.apply(scenario);
    const ScenarioBoot boot = BootScenario(backend, scenario);
    // Running out of attempts is not an error for the boot: the main sequence must succeed in the
    // RanOut cases as well.
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    EXPECT_TRUE(boot.record.defects.empty());
    // The module's part of the boot: the memory code's run after it has costs of its own.
    ASSERT_TRUE(boot.record.memoryInit.has_value());
    // Virtual time at which the memory code starts, which is taken as the module's total.
    const uint64_t moduleNs = boot.record.memoryInit->startNs;
    EXPECT_GE(moduleNs, wait.minNs);
    EXPECT_LT(moduleNs, wait.maxNs);
    // The list must match exactly, so a wait that no case expects fails here, and the loop below
    // can index both lists.
    ASSERT_EQ(boot.record.waits.size(), wait.waits.size());
    for (size_t i = 0; i < wait.waits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boot.record.waits[i].function, wait.waits[i].function);
        EXPECT_EQ(boot.record.waits[i].attempts, wait.waits[i].attempts);
        EXPECT_EQ(boot.record.waits[i].outcome, wait.waits[i].outcome);
    }
}

} // namespace
