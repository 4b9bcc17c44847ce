// The scenario keys of the memory configuration's neighbours: [memory].
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>

namespace vboard {
namespace {

// The [memory] keys for the host bridge, graphics, override gate and CMOS contents are parsed
// under the name memory.toml. Tests cover given values, the defaults behind an empty table, and
// the exact error for values out of range or of the wrong type. CMOS contents are a table from
// quoted hex indexes to bytes, so both the key and the value of an entry can be refused.
TEST(ScenarioMemoryKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = ParseAs("memory.toml", R"(
[memory]
host_bridge_device_id = 0x590C
graphics_present = false
override_gate = 1
cmos = { "0x40" = 0x03, "0x6E" = 0x12, "0xFF" = 255 }
)");
    EXPECT_EQ(scenario.memory.hostBridgeDeviceId, 0x590C);
    EXPECT_FALSE(scenario.memory.graphicsPresent);
    EXPECT_EQ(scenario.memory.overrideGate, 1);
    // Index 0xFF is the last one accepted, and its decimal 255 is also the largest byte.
    EXPECT_EQ(scenario.memory.cmos,
              (std::map<uint8_t, uint8_t>{{0x40, 0x03}, {0x6E, 0x12}, {0xFF, 0xFF}}));
}

TEST(ScenarioMemoryKeys, DefaultsAreTheBoardsOwn) {
    // The table is present but empty, so its header alone must not change a default.
    const Scenario scenario = ParseAs("memory.toml", "[memory]\n");
    EXPECT_FALSE(scenario.memory.hostBridgeDeviceId);
    EXPECT_TRUE(scenario.memory.graphicsPresent);
    EXPECT_FALSE(scenario.memory.overrideGate);
    EXPECT_TRUE(scenario.memory.cmos.empty());
}

struct BadValue {
    const char* toml;
    const char* message;
};

// Index 0x0D is one below the first accepted index 0x0E. "64" would be 0x40 in decimal but is
// refused without the 0x prefix. A bad index is reported with what an index looks like, and a bad
// value such as 300 with the byte range.
const BadValue BAD_VALUES[] = {
    {"[memory]\nhost_bridge_device_id = 0x10000",
     "memory.toml:2: key 'memory.host_bridge_device_id': expected an integer 0..0xFFFF (device "
     "id of bus 0 device 0), got 65536 (out of range)"},
    {"[memory]\ngraphics_present = 1",
     "memory.toml:2: key 'memory.graphics_present': expected true or false, got 1"},
    {"[memory]\noverride_gate = 256",
     "memory.toml:2: key 'memory.override_gate': expected an integer 0..255 (the byte "
     "OverrideGateBlocked returns), got 256 (out of range)"},
    {"[memory]\ncmos = { \"0x0D\" = 1 }",
     "memory.toml:2: key 'memory.cmos.0x0D': expected a CMOS RAM index such as \"0x40\" "
     "(0x0E..0xFF)"},
    {"[memory]\ncmos = { \"64\" = 1 }",
     "memory.toml:2: key 'memory.cmos.64': expected a CMOS RAM index such as \"0x40\" "
     "(0x0E..0xFF)"},
    {"[memory]\ncmos = { \"0x40\" = 300 }",
     "memory.toml:2: key 'memory.cmos.0x40': expected an integer 0..255, got 300 (out of range)"},
    {"[memory]\ncmos = 3", "memory.toml:2: key 'memory.cmos': expected a table of CMOS indexes "
                           "to bytes, e.g. { \"0x40\" = 0x03 }, got 3"},
};

TEST(ScenarioMemoryKeys, BadValuesNameTheKeyAndWhatItTakes) {
    for (const BadValue& bad : BAD_VALUES) {
        EXPECT_EQ(ErrorOf("memory.toml", bad.toml), bad.message);
    }
    // The list of keys that follows grows with the board; its start is fixed.
    EXPECT_EQ(ErrorOf("memory.toml", "[memory]\nspd = 1")
                  .rfind("memory.toml:2: unknown key "
                         "'memory.spd'; expected one of: ",
                         0),
              0u);
}

} // namespace
} // namespace vboard
