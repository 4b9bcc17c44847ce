// Whole boots of the module: the order of the entry point's and the main sequence's accesses,
// the PPIs it publishes, and what depends on the boot mode and the power-management state.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

namespace {

using vboard::BoardModels;
using vboard::PowerOnState;
using vboard::Scenario;

// Configuration space is memory mapped from HOST_BRIDGE up, with device << 15 | function << 12 as
// the offset on bus 0: 0xF8000 is device 31 function 0, 0xFA000 is device 31 function 2.
constexpr uint32_t LPC = 0xE00F8000;
constexpr uint32_t PMC = 0xE00FA000;
constexpr uint32_t HOST_BRIDGE = 0xE0000000;

class WholeBoot : public testing::TestWithParam<std::string> {};

// GoogleTest accepts letters, digits and underscores in the returned suffix, so a backend name has
// to keep to those.
INSTANTIATE_TEST_SUITE_P(Backends, WholeBoot, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

// The accesses of the main sequence's power-management clean-up, which starts with the PM1 enable
// write; boot-mode determination reads the same registers earlier.
std::vector<vboard::TraceRecord> CleanUpAccesses(const std::vector<vboard::TraceRecord>& trace) {
    // A missing write is reported without stopping, and value_or then makes the range empty. A
    // caller that expects zero accesses would pass on that empty range, so the failure recorded
    // here is what exposes it.
    const auto start = FindInOrder(trace, {IoWrite(16, 0x1802, 0)});
    EXPECT_TRUE(start[0].has_value()) << "no PM1 enable write";
    return {trace.begin() + static_cast<std::ptrdiff_t>(start[0].value_or(trace.size())),
            trace.end()};
}

// Failures here don't end the calling test, so a caller still has to assert an entry before
// dereferencing it.
void ExpectAllFound(const std::vector<std::optional<size_t>>& found) {
    for (size_t step = 0; step < found.size(); ++step) {
        EXPECT_TRUE(found[step].has_value())
            << "expected access " << step << " missing or out of order";
    }
}

TEST_P(WholeBoot, EntryPointProgramsHeciThenTheIntervalTimer) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    // Each function gets its base address at offset 0x10 before command value 6 (memory decode and
    // bus mastering) at offset 4, so that decoding starts with the address already in place. These
    // must be the very first accesses of the trace, with nothing between them.
    const std::vector<Access> heci = {
        MemWrite(32, 0xE00B0010, 0xFED1A001), MemWrite(32, 0xE00B0004, 6),
        MemWrite(32, 0xE00B1010, 0xFED1B001), MemWrite(32, 0xE00B1004, 6),
        MemWrite(32, 0xE00B4010, 0xFED1C001), MemWrite(32, 0xE00B4004, 6),
    };
    ASSERT_GE(boot.trace.size(), heci.size());
    for (size_t index = 0; index < heci.size(); ++index) {
        EXPECT_TRUE(Matches(boot.trace[index], heci[index])) << "access " << index;
    }
    // Control word 0x54 selects counter 1, low byte only, mode 2; the count 0x12 must follow it.
    // Other accesses may lie between these steps.
    const auto found = FindInOrder(
        boot.trace, {IoWrite(8, 0x43, 0x54), IoWrite(8, 0x41, 0x12), MemRead(16, LPC + 0x82)});
    ExpectAllFound(found);
    EXPECT_EQ(boot.record.entryStatus, STATUS_SUCCESS);
}

TEST_P(WholeBoot, MainSequenceRunsItsPowerManagementStepsInOrder) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    // Entries without a value match whatever was written. The checks below pick entries 2 and 9 by
    // position, so a step added before them shifts those indexes.
    const auto found = FindInOrder(boot.trace, {
                                                   MemRead(16, LPC + 0x82),
                                                   MemRead(8, PMC + 0xA4),
                                                   MemWrite(8, PMC + 0xA4),
                                                   IoWrite(16, 0x1802, 0),
                                                   IoWrite(32, 0x189C, 0),
                                                   MemRead(16, PMC + 0x00),
                                                   MemRead(16, PMC + 0x40),
                                                   IoRead(16, 0x1800),
                                                   IoRead(32, 0x1804),
                                                   IoWrite(32, 0x1804),
                                               });
    ExpectAllFound(found);
    ASSERT_TRUE(found[2].has_value());
    // The access directly before the write is taken as the read it was computed from. Bit 1 must
    // end clear and bit 0 set, with the rest kept: 0x06 read gives 0x05 written.
    const uint64_t pmconB = boot.trace[*found[2] - 1].value;
    EXPECT_EQ(boot.trace[*found[2]].value, (pmconB & ~0x02u) | 0x01u);
    ASSERT_TRUE(found[9].has_value());
    // Mask 0x1C00 covers bits 10 to 12, the sleep type, which must be 7.
    EXPECT_EQ(boot.trace[*found[9]].value & 0x1C00, 0x1C00u);
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
}

TEST_P(WholeBoot, ResetPpiIsTheModulesLastInstall) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    const vboard::PpiRecord* lastByModule = nullptr;
    for (const vboard::PpiRecord& ppi : boot.record.ppis) {
        // The list also holds PPIs the module did not install, such as the one expected at its
        // very end.
        if (ppi.installedByModule) {
            lastByModule = &ppi;
        }
    }
    ASSERT_NE(lastByModule, nullptr);
    // GUIDs are compared by their first 32 bits alone.
    EXPECT_EQ(lastByModule->guid.Data1, RESET_PPI_GUID.Data1);
    // Nothing the module publishes comes after the main sequence's end.
    EXPECT_EQ(boot.record.ppis.back().guid.Data1, PERMANENT_MEMORY_INSTALLED_PPI_GUID.Data1);
    EXPECT_FALSE(boot.record.reset.has_value());
    EXPECT_TRUE(boot.record.defects.empty());
}

TEST_P(WholeBoot, TwoRunsGiveTheSameTrace) {
    const ScenarioBoot first = BootScenario(GetParam(), vboard::DefaultScenario());
    const ScenarioBoot second = BootScenario(GetParam(), vboard::DefaultScenario());
    // Equal lengths must be asserted first, because the loop indexes the second trace by the first
    // one's size.
    ASSERT_EQ(first.trace.size(), second.trace.size());
    // The digest shows that the runs differ; the loop shows at which access, in time or in value.
    EXPECT_EQ(first.digest, second.digest);
    for (size_t index = 0; index < first.trace.size(); ++index) {
        EXPECT_EQ(first.trace[index].timeNs, second.trace[index].timeNs) << index;
        EXPECT_EQ(first.trace[index].value, second.trace[index].value) << index;
    }
}

struct BootModeCase {
    BootMode mode;
    bool legacyRegionWrites;
};

TEST_P(WholeBoot, HostBridgeWritesOnlyOnS3ResumeAfterThePm1ControlUpdate) {
    for (const BootModeCase c :
         {BootModeCase{BOOT_ON_S3_RESUME, true}, BootModeCase{BOOT_WITH_FULL_CONFIGURATION, false},
          BootModeCase{BOOT_ON_S4_RESUME, false}}) {
        Scenario scenario = vboard::DefaultScenario();
        scenario.bootMode = c.mode;
        const ScenarioBoot boot = BootScenario(GetParam(), scenario);
        const auto found =
            FindInOrder(boot.trace, {IoWrite(32, 0x1804), MemWrite(8, HOST_BRIDGE + 0x80, 0x30),
                                     MemWrite(8, HOST_BRIDGE + 0x85, 0x33),
                                     MemWrite(8, HOST_BRIDGE + 0x86, 0x33)});
        ASSERT_TRUE(found[0].has_value()) << "mode " << c.mode;
        for (size_t write = 1; write < found.size(); ++write) {
            EXPECT_EQ(found[write].has_value(), c.legacyRegionWrites) << "mode " << c.mode;
        }
        // Counting over the whole trace also catches writes made before the PM1 control update or
        // with another value. On S3 resume registers 0x80, 0x85 and 0x86 are written once each and
        // 0x81 to 0x84 not at all.
        for (uint32_t reg = 0x80; reg <= 0x86; ++reg) {
            const size_t writes = CountMatching(boot.trace, MemWrite(8, HOST_BRIDGE + reg));
            EXPECT_EQ(writes, c.legacyRegionWrites && (reg == 0x80 || reg >= 0x85) ? 1u : 0u)
                << "mode " << c.mode << " register " << reg;
        }
    }
}

TEST_P(WholeBoot, WakeStatusKeepsPm1ControlOtherwiseSleepTypeEndsAsS5) {
    for (const bool wake : {true, false}) {
        const ScenarioBoot boot =
            BootScenario(GetParam(), vboard::DefaultScenario(), [wake](BoardModels& models) {
                // Sleep type 5 differs from the expected 7, so a boot that leaves the field alone
                // can't pass the case without wake status.
                models.SetPowerOnState(PowerOnState{.wakeStatus = wake, .sleepType = 5});
            });
        // Counting starts at the clean-up because boot-mode determination reads 0x1804 too.
        const auto cleanUp = CleanUpAccesses(boot.trace);
        EXPECT_EQ(CountMatching(cleanUp, IoRead(32, 0x1804)), wake ? 0u : 1u);
        EXPECT_EQ(CountMatching(cleanUp, IoWrite(32, 0x1804)), wake ? 0u : 1u);
        if (!wake) {
            const auto found = FindInOrder(cleanUp, {IoWrite(32, 0x1804)});
            ASSERT_TRUE(found[0].has_value());
            // From 5 (0x1400 in the register) the field must have become 7 (0x1C00).
            EXPECT_EQ((cleanUp[*found[0]].value >> 10) & 7, 7u);
        }
    }
}

TEST_P(WholeBoot, HiddenPmcFallsBackToTheFixedAcpiBase) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.pmcPresent = false; // configuration space reads all ones; the ACPI block still decodes
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    // The read at offset 0 returns all ones here, yet the accesses must still go to 0x1800 and
    // 0x1804, the ports used when the device is visible.
    const auto found = FindInOrder(boot.trace, {MemRead(16, PMC + 0x00), IoRead(16, 0x1800),
                                                IoRead(32, 0x1804), IoWrite(32, 0x1804)});
    ExpectAllFound(found);
    // In the default boot offset 0x40 is read after offset 0; with the device hidden that read
    // must be skipped.
    EXPECT_EQ(CountMatching(boot.trace, MemRead(16, PMC + 0x40)), 0u);
    ASSERT_TRUE(found[3].has_value());
    EXPECT_EQ(boot.trace[*found[3]].value & 0x1C00, 0x1C00u);
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
}

} // namespace
