// The scenario keys of what the memory code meets: [[spd]] modules, and [memory] debug_hook,
// rtc, mailbox_busy and smbus_hang.
#include "ScenarioText.h"
#include "devices/SpdImage.h"

#include <gtest/gtest.h>

#include <string>

namespace vboard {
namespace {

// Memory scenario text is parsed under the name memory-code.toml and checked for the modules,
// clock, mailboxes and hang switches it sets. An [[spd]] entry gets its image either from a type,
// through PlausibleSpdImage, or from hex bytes of its own; giving both is refused. The expected
// errors are fragments searched for in the message, so some entries hold a complete message start
// and others a few words.
TEST(ScenarioMemoryCodeKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = ParseAs("memory-code.toml", R"(
[memory]
debug_hook = true
rtc = { year = 2017, month = 12, day = 31, hours = 23, minutes = 59, seconds = 58, update_stuck = true }
mailbox_busy = [1, 3]
smbus_hang = true
[[spd]]
slot = 2
address = 0xA4
type = "ddr3"
[[spd]]
slot = 0
image = "0102"
)");
    EXPECT_TRUE(scenario.memory.debugHook);
    const RtcScenario& rtc = scenario.memory.rtc;
    // Tuples compare the six clock fields in one check; update_stuck is left to its own check
    // below.
    EXPECT_EQ(std::tie(rtc.year, rtc.month, rtc.day, rtc.hours, rtc.minutes, rtc.seconds),
              std::make_tuple(uint16_t{2017}, uint8_t{12}, uint8_t{31}, uint8_t{23}, uint8_t{59},
                              uint8_t{58}));
    EXPECT_TRUE(rtc.updateStuck);
    EXPECT_EQ(scenario.memory.mailboxBusy, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(scenario.memory.smbusHang);
    // Both stops are needed before the code below dereferences the optional and indexes its
    // elements.
    ASSERT_TRUE(scenario.memory.spd.has_value());
    ASSERT_EQ(scenario.memory.spd->size(), 2u);
    // Modules keep the order of the file and are not sorted by slot, so slot 2 comes before slot
    // 0.
    const SpdModuleScenario& ddr3 = (*scenario.memory.spd)[0];
    EXPECT_EQ(ddr3.slot, 2);
    EXPECT_EQ(ddr3.address, 0xA4);
    const SpdImage plausible = PlausibleSpdImage(DramType::Ddr3);
    // The image is held as a vector, so the generated one is copied into a vector before the
    // comparison.
    EXPECT_EQ(ddr3.image, std::vector<uint8_t>(plausible.begin(), plausible.end()));
    const SpdModuleScenario& raw = (*scenario.memory.spd)[1];
    // No address was given for this module, and the parser leaves it unset without filling one in
    // from the slot.
    EXPECT_FALSE(raw.address);
    // A short image is extended to 512 bytes: "0102" supplies bytes 0 and 1, and byte 2 is already
    // filler.
    ASSERT_EQ(raw.image.size(), 512u);
    EXPECT_EQ(raw.image[0], 0x01);
    EXPECT_EQ(raw.image[1], 0x02);
    EXPECT_EQ(raw.image[2], 0xFF) << "the rest erased";
}

TEST(ScenarioMemoryCodeKeys, DefaultsAreOneDdr4ModuleAndAWorkingBoard) {
    const Scenario scenario = ParseAs("memory-code.toml", "[memory]\n");
    EXPECT_FALSE(scenario.memory.spd.has_value()) << "the board puts a DDR4 module in slot 0";
    EXPECT_FALSE(scenario.memory.debugHook);
    EXPECT_EQ(scenario.memory.rtc.year, 2026);
    EXPECT_FALSE(scenario.memory.rtc.updateStuck);
    EXPECT_TRUE(scenario.memory.mailboxBusy.empty());
    EXPECT_FALSE(scenario.memory.smbusHang);
    // An entry with nothing but a slot is complete: with neither type nor image it gets the DDR4
    // image.
    const Scenario typeless = ParseAs("memory-code.toml", "[[spd]]\nslot = 1\n");
    const SpdImage ddr4 = PlausibleSpdImage(DramType::Ddr4);
    EXPECT_EQ(typeless.memory.spd->at(0).image, std::vector<uint8_t>(ddr4.begin(), ddr4.end()));
}

struct BadValue {
    const char* toml;
    const char* message;
};

const BadValue BAD_VALUES[] = {
    {"[memory]\ndebug_hook = 1",
     "memory-code.toml:2: key 'memory.debug_hook': expected true or false, got 1"},
    {"[memory]\nrtc = { year = 1999 }",
     "memory-code.toml:2: key 'memory.rtc.year': expected an integer 2000..2099, got 1999 (out "
     "of range)"},
    {"[memory]\nrtc = { month = 13 }",
     "memory-code.toml:2: key 'memory.rtc.month': expected an integer 1..12, got 13 (out of "
     "range)"},
    {"[memory]\nrtc = { week = 1 }", "memory-code.toml:2: unknown key 'memory.rtc.week'"},
    {"[memory]\nrtc = { update_stuck = \"yes\" }",
     "memory-code.toml:2: key 'memory.rtc.update_stuck': expected true or false, got \"yes\""},
    {"[memory]\nmailbox_busy = [4]",
     "memory-code.toml:2: key 'memory.mailbox_busy': expected an array of mailbox types 1..3"},
    {"[memory]\nsmbus_hang = 0",
     "memory-code.toml:2: key 'memory.smbus_hang': expected true or false, got 0"},
    {"[[spd]]\nslot = 4",
     "memory-code.toml:2: [[spd]] entry 1: key 'slot': expected an integer 0..3, got 4"},
    {"[[spd]]\nslot = 0\naddress = 0xA1", "memory-code.toml:3: [[spd]] entry 1: key 'address': "
                                          "expected an integer 0..0xFE (8-bit SMBus address, bit "
                                          "0 clear), got 161 (bit 0 is the read bit)"},
    {"[[spd]]\nslot = 0\ntype = \"ddr5\"", "memory-code.toml:3: [[spd]] entry 1: key 'type': "
                                           "expected \"ddr4\", \"ddr3\", \"lpddr3\" or \"lpddr4\", "
                                           "got \"ddr5\""},
    {"[[spd]]\nslot = 0\nspeed = 1", "memory-code.toml:3: [[spd]] entry 1: unknown key 'speed'"},
    {"[[spd]]\naddress = 0xA0", "missing key 'slot'"},
    {"[[spd]]\nslot = 0\ntype = \"ddr4\"\nimage = \"00\"", "both 'image' and 'type'"},
    {"[[spd]]\nslot = 1\n[[spd]]\nslot = 1", "two entries for slot 1"},
    {"spd = 3", "memory-code.toml:1: key 'spd': expected an array of tables [[spd]], got 3"},
};

TEST(ScenarioMemoryCodeKeys, BadValuesNameTheKeyAndWhatItTakes) {
    for (const BadValue& bad : BAD_VALUES) {
        const std::string error = ErrorOf("memory-code.toml", bad.toml);
        // A substring search lets the short entries pass at any position in the message, but it
        // also means that their line number is not checked.
        EXPECT_NE(error.find(bad.message), std::string::npos) << bad.toml << "\n" << error;
    }
}

} // namespace
} // namespace vboard
