// The scenario keys of the PCH, the boot state and the ME functions: [pch], [boot], [me].
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>

namespace vboard {
namespace {

// Fixes the file name to "pch.toml", which is why every message in BAD_VALUES below starts with
// that name. The base is taken by value and moved on, so the caller's copy is left alone.
Scenario Parse(const std::string& toml, Scenario base = Scenario{}) {
    return ParseAs("pch.toml", toml, std::move(base));
}

// Uses the same file name as Parse, because the expected texts are compared whole, file name
// included.
std::string Message(const std::string& toml) {
    return ErrorOf("pch.toml", toml);
}

// The tables of the file don't map one to one onto members: device_id, revision_id, pmc_present
// and smbus_present are read from [pch] but land on the scenario itself, and capsule sits beside
// powerOn, not in it.
TEST(ScenarioPchKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = Parse(R"(
[pch]
device_id = 0x9D48
revision_id = 0x21
dmi_locked = true
bases_unplaced = true
lpc_generic = [0x000C06A1, 0, 0x00040081, 0xFFFFFFFF]
tco_locked = true
tco_smi_status = true
tco_second_timeout = true
tco_timer_stuck = true
pmc_present = false
smbus_present = false
[boot]
wake_status = true
sleep_type = 5
power_failure = true
rtc_power_lost = true
capsule = "pending"
intrusion = true
[me]
absent = [2, 3]
busy_reads = -1
)");
    EXPECT_EQ(scenario.lpcDeviceId, 0x9D48);
    EXPECT_EQ(scenario.lpcRevisionId, 0x21);
    EXPECT_TRUE(scenario.pch.dmiLocked);
    EXPECT_TRUE(scenario.pch.basesUnplaced);
    // The order of the four values is kept, and both 0 and 0xFFFFFFFF, the ends of the range, are
    // taken. The outer parentheses are needed: without them the macro would split its arguments at
    // the comma in array<uint32_t, 4>.
    EXPECT_EQ(scenario.pch.lpcGeneric,
              (std::array<uint32_t, 4>{0x000C06A1, 0, 0x00040081, 0xFFFFFFFF}));
    EXPECT_TRUE(scenario.pch.tcoLocked);
    EXPECT_TRUE(scenario.pch.tcoSmiStatus);
    EXPECT_TRUE(scenario.pch.tcoSecondTimeout);
    EXPECT_TRUE(scenario.pch.tcoTimerStuck);
    EXPECT_FALSE(scenario.pmcPresent);
    EXPECT_FALSE(scenario.smbusFunctionPresent);
    EXPECT_TRUE(scenario.powerOn.wakeStatus);
    // The value is the bare three-bit field, not the register: 5 stands for 5 << 10 = 0x1400 in
    // the PM1 control bits 12..10.
    EXPECT_EQ(scenario.powerOn.sleepType, 5);
    EXPECT_TRUE(scenario.powerOn.powerFailure);
    EXPECT_TRUE(scenario.powerOn.rtcPowerLost);
    EXPECT_TRUE(scenario.powerOn.intrusion);
    EXPECT_EQ(scenario.capsule, CapsuleState::Pending);
    EXPECT_EQ(scenario.me.absent, (std::vector<uint8_t>{2, 3}));
    // -1 is the lowest value taken and means a busy bit that never clears; -2 is refused in
    // BAD_VALUES.
    EXPECT_EQ(scenario.me.busyReads, -1);
}

// "pending" is covered by the test above. A text without the key must give the same state as
// "absent", while "none" is a state of its own.
TEST(ScenarioPchKeys, CapsuleNamesItsThreeStates) {
    EXPECT_EQ(Parse("[boot]\ncapsule = \"none\"").capsule, CapsuleState::NoCapsule);
    EXPECT_EQ(Parse("[boot]\ncapsule = \"absent\"").capsule, CapsuleState::Absent);
    EXPECT_EQ(Parse("").capsule, CapsuleState::Absent);
}

struct BadValue {
    const char* toml;
    const char* message;
};

const BadValue BAD_VALUES[] = {
    {"[boot]\nsleep_type = 8", "pch.toml:2: key 'boot.sleep_type': expected an integer 0..7 (PM1 "
                               "control bits 12..10; 5 is S3), got 8 (out of range)"},
    {"[boot]\ncapsule = \"soon\"",
     "pch.toml:2: key 'boot.capsule': expected \"absent\", \"none\" or \"pending\", got \"soon\""},
    {"[pch]\nlpc_generic = [1, 2, 3]", "pch.toml:2: key 'pch.lpc_generic': expected an array of "
                                       "four integers 0..0xFFFFFFFF (LPC registers 0x84..0x90), "
                                       "got an array (not four values)"},
    {"[pch]\nlpc_generic = [1, 2, 3, -1]",
     "pch.toml:2: key 'pch.lpc_generic': expected an array of four integers 0..0xFFFFFFFF (LPC "
     "registers 0x84..0x90), got an array (element 4 out of range)"},
    {"[me]\nabsent = [5]", "pch.toml:2: key 'me.absent': expected an array of ME function numbers "
                           "0..4, got an array (element 1 out of range)"},
    {"[me]\nabsent = [\"0\"]", "pch.toml:2: key 'me.absent': expected an array of ME function "
                               "numbers 0..4, got an array (element 1 is not an integer)"},
    {"[me]\nbusy_reads = -2", "pch.toml:2: key 'me.busy_reads': expected an integer "
                              "-1..2147483647 (-1: the busy bit never clears), got -2 (out of "
                              "range)"},
    {"[pch]\ndevice_id = 0x10000", "pch.toml:2: key 'pch.device_id': expected an integer "
                                   "0..0xFFFF (the LPC device id), got 65536 (out of range)"},
};

TEST(ScenarioPchKeys, BadValuesNameTheKeyAndWhatItTakes) {
    for (const BadValue& bad : BAD_VALUES) {
        // The whole message is compared, so rewording a key's description means changing this
        // table too. Message returns a std::string, so the text is compared and not the pointers.
        EXPECT_EQ(Message(bad.toml), bad.message);
    }
}

} // namespace
} // namespace vboard
