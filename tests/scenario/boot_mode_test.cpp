// Whole boots through every path of boot-mode determination: the wake and sleep state, power
// loss, a pending capsule, BootState and chassis intrusion decide the final mode and whether
// NonS3BootPpi is installed.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

using vboard::CapsuleState;
using vboard::Scenario;

constexpr uint16_t PM1_STATUS = 0x1800;
constexpr uint16_t PM1_CONTROL = 0x1804;
constexpr uint16_t TCO2_STATUS = 0x406;
// A memory address, unlike the I/O ports above; the register offset is added to it.
constexpr uint32_t HOST_BRIDGE = 0xE0000000;

// One row of the table: the state the boot starts from, then what is expected of it. The defaults
// stand for a boot with no wake, no capsule and no BootState variable, so a row names only what
// departs from that. Designated initialisers must follow the order of these fields, so moving a
// field means reordering the rows.
struct BootModeCase {
    std::string name;
    BootMode atEntry = BOOT_WITH_FULL_CONFIGURATION;
    bool wake = false;
    uint8_t sleepType = 0;
    bool powerFailure = false;
    bool rtcPowerLost = false;
    CapsuleState capsule = CapsuleState::Absent;
    // Absent is not the same as 0: with nothing else set, 0 gives
    // BOOT_ASSUMING_NO_CONFIGURATION_CHANGES, while no variable gives a full configuration.
    std::optional<uint8_t> bootState = std::nullopt; // none: no such variable
    bool intrusion = false;
    BootMode final = BOOT_WITH_FULL_CONFIGURATION;
    bool wakeCleared = false;  // wake status and sleep type cleared by boot-mode determination
    bool stateExamined = true; // BootState and the intrusion status looked at
};

// Several rows set competing causes to pin down which one wins. An S3 wake (sleep type 5) alone
// resumes from S3, with a pending capsule it becomes a flash update, and with RTC power lost as
// well it becomes a boot with default settings. Each name also ends up in a test name, so it must
// be unique and hold only letters, digits and underscores.
const BootModeCase CASES[] = {
    {.name = "CleanState", .bootState = 0, .final = BOOT_ASSUMING_NO_CONFIGURATION_CHANGES},
    {.name = "UnfinishedLastBoot", .bootState = 1, .final = BOOT_WITH_FULL_CONFIGURATION},
    {.name = "NoBootStateVariable", .final = BOOT_WITH_FULL_CONFIGURATION},
    {.name = "IntrusionOverridesCleanState",
     .bootState = 0,
     .intrusion = true,
     .final = BOOT_WITH_FULL_CONFIGURATION},
    {.name = "PendingCapsule",
     .capsule = CapsuleState::Pending,
     .bootState = 0,
     .final = BOOT_ON_FLASH_UPDATE},
    {.name = "CapsulePpiWithoutCapsule",
     .capsule = CapsuleState::NoCapsule,
     .bootState = 0,
     .final = BOOT_ASSUMING_NO_CONFIGURATION_CHANGES},
    {.name = "MinimalConfigurationTakesTheCapsule",
     .atEntry = BOOT_WITH_MINIMAL_CONFIGURATION,
     .capsule = CapsuleState::Pending,
     .final = BOOT_ON_FLASH_UPDATE},
    {.name = "S3Wake", .wake = true, .sleepType = 5, .bootState = 0, .final = BOOT_ON_S3_RESUME},
    {.name = "S3WakeWithCapsule",
     .wake = true,
     .sleepType = 5,
     .capsule = CapsuleState::Pending,
     .final = BOOT_ON_FLASH_UPDATE},
    {.name = "S4Wake", .wake = true, .sleepType = 6, .bootState = 0, .final = BOOT_ON_S4_RESUME},
    {.name = "S5WakeIsAFullBoot",
     .wake = true,
     .sleepType = 7,
     .bootState = 0,
     .intrusion = true,
     .final = BOOT_WITH_FULL_CONFIGURATION,
     .stateExamined = false},
    {.name = "PowerFailureDropsTheS3Wake",
     .wake = true,
     .sleepType = 5,
     .powerFailure = true,
     .bootState = 0,
     .final = BOOT_ASSUMING_NO_CONFIGURATION_CHANGES,
     .wakeCleared = true},
    {.name = "RtcPowerLossOutranksEverything",
     .wake = true,
     .sleepType = 5,
     .rtcPowerLost = true,
     .capsule = CapsuleState::Pending,
     .bootState = 0,
     .final = BOOT_WITH_DEFAULT_SETTINGS,
     .wakeCleared = true},
    {.name = "SleepType1KeepsTheFoundationsMode",
     .atEntry = BOOT_ON_S4_RESUME,
     .wake = true,
     .sleepType = 1,
     .bootState = 0,
     .final = BOOT_ON_S4_RESUME},
    {.name = "FoundationS3StaysS3", .atEntry = BOOT_ON_S3_RESUME, .final = BOOT_ON_S3_RESUME},
    {.name = "RecoveryIsKept",
     .atEntry = BOOT_IN_RECOVERY_MODE,
     .capsule = CapsuleState::Pending,
     .bootState = 0,
     .final = BOOT_IN_RECOVERY_MODE},
    {.name = "ManufacturingModeIsNotRanked",
     .atEntry = BOOT_WITH_MFG_MODE_SETTINGS,
     .capsule = CapsuleState::Pending,
     .bootState = 0,
     .final = BOOT_WITH_MFG_MODE_SETTINGS},
};

// Turns the inputs of a row into a scenario; the expected fields `final`, `wakeCleared` and
// `stateExamined` are left for the test to check.
Scenario ScenarioFor(const BootModeCase& c) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.name = c.name;
    scenario.bootMode = c.atEntry;
    scenario.powerOn = {.wakeStatus = c.wake,
                        .sleepType = c.sleepType,
                        .powerFailure = c.powerFailure,
                        .rtcPowerLost = c.rtcPowerLost,
                        .intrusion = c.intrusion};
    scenario.capsule = c.capsule;
    // The variable is added only when the row gives a value, so that its absence can be tested
    // too.
    if (c.bootState) {
        scenario.variables.push_back({u"BootState", BOOT_STATE_VARIABLE_GUID, 7, {*c.bootState}});
    }
    return scenario;
}

// Counts only PPIs marked as installed by the module, so one with the same GUID from elsewhere in
// the boot does not hide a missing install.
size_t InstalledByModule(const vboard::BootRecord& record, const Guid& guid) {
    size_t count = 0;
    for (const vboard::PpiRecord& ppi : record.ppis) {
        count += ppi.installedByModule && std::memcmp(&ppi.guid, &guid, sizeof(Guid)) == 0;
    }
    return count;
}

class BootModePath : public testing::TestWithParam<std::tuple<std::string, BootModeCase>> {};

// Combine pairs every row with both backends, giving names such as image_S3Wake.
INSTANTIATE_TEST_SUITE_P(Table, BootModePath,
                         testing::Combine(testing::ValuesIn(BACKENDS), testing::ValuesIn(CASES)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(BootModePath, GivesItsFinalModeAndPpis) {
    const auto& [backend, c] = GetParam();
    const ScenarioBoot boot = BootScenario(backend, ScenarioFor(c));
    EXPECT_EQ(boot.record.bootMode, c.final);
    EXPECT_EQ(InstalledByModule(boot.record, MASTER_BOOT_MODE_PPI_GUID), 1u);
    // NonS3BootPpi is checked in both directions: missing on an S3 resume, and installed exactly
    // once in every other mode.
    EXPECT_EQ(InstalledByModule(boot.record, NON_S3_BOOT_PPI_GUID),
              c.final == BOOT_ON_S3_RESUME ? 0u : 1u);
    EXPECT_TRUE(boot.record.defects.empty());

    // Power lost while asleep: the wake status is acknowledged and the sleep type cleared.
    const auto wakeCleared = FindInOrder(boot.trace, {IoWrite(16, PM1_STATUS, 0x8000)});
    // 0x8000 is the wake status bit, which is cleared by writing one to it. Rows that keep their
    // wake, such as S3Wake, must show no such write.
    EXPECT_EQ(wakeCleared[0].has_value(), c.wakeCleared);
    if (c.wakeCleared) {
        // Searched again with the status write in front, so that only a control write coming after
        // it is accepted.
        const auto control =
            FindInOrder(boot.trace, {IoWrite(16, PM1_STATUS, 0x8000), IoWrite(32, PM1_CONTROL)});
        // The next line dereferences this index, so the test must stop if it is missing.
        ASSERT_TRUE(control[1].has_value());
        // Mask 0x1C00 covers bits 10 to 12, the sleep type; a type of 5 left in place would show
        // as 0x1400.
        EXPECT_EQ(boot.trace[*control[1]].value & 0x1C00, 0u);
    }

    // TCO2 status is read once as a word when BootState is looked at; an intrusion is then
    // acknowledged by writing back what was read.
    EXPECT_EQ(CountMatching(boot.trace, IoRead(16, TCO2_STATUS)), c.stateExamined ? 1u : 0u);
    // Both conditions are needed: S5WakeIsAFullBoot has an intrusion but never examines it, so it
    // must not acknowledge it either.
    EXPECT_EQ(CountMatching(boot.trace, IoWrite(16, TCO2_STATUS)),
              c.stateExamined && c.intrusion ? 1u : 0u);

    // Only an S3 resume restores the legacy-region attributes.
    EXPECT_EQ(CountMatching(boot.trace, MemWrite(8, HOST_BRIDGE + 0x80, 0x30)),
              c.final == BOOT_ON_S3_RESUME ? 1u : 0u);
}

} // namespace
