// The scenario keys of the HSIO lanes and the root-port controllers: [pch] lane_owners,
// root_port_config and root_port_lane_config.
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>

namespace vboard {
namespace {

// Three arrays of the [pch] table are parsed under the name hsio.toml: eight lane owner words,
// five root port words and five lane settings. The tests check that given values arrive in order,
// that absent keys keep the default layout, and that a wrong length, range or element type gives
// an exact message.
TEST(ScenarioHsioKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = ParseAs("hsio.toml", R"(
[pch]
lane_owners = [0x22222222, 0, 0x00000022, 0xFFFFFFFF, 1, 2, 3, 4]
root_port_config = [0x0123, 0x4567, 0x3210, 0x7654, 0x0123]
root_port_lane_config = [3, 2, 1, 0, 3]
)");
    EXPECT_EQ(scenario.pch.laneOwners,
              (std::array<uint32_t, 8>{0x22222222, 0, 0x00000022, 0xFFFFFFFF, 1, 2, 3, 4}));
    EXPECT_EQ(scenario.pch.rootPortConfig,
              (std::array<uint32_t, 5>{0x0123, 0x4567, 0x3210, 0x7654, 0x0123}));
    EXPECT_EQ(scenario.pch.rootPortLaneConfig, (std::array<uint8_t, 5>{3, 2, 1, 0, 3}));
}

TEST(ScenarioHsioKeys, AbsentKeysKeepTheDefaultLayout) {
    // Another key of the same table is given, so the defaults must hold even when [pch] is
    // present.
    const Scenario scenario = ParseAs("hsio.toml", "[pch]\ndmi_locked = false\n");
    EXPECT_EQ(scenario.pch.laneOwners, DEFAULT_LANE_OWNERS);
    EXPECT_EQ(scenario.pch.rootPortConfig,
              (std::array<uint32_t, 5>{0x3210, 0x7654, 0x3210, 0x7654, 0x3210}));
    EXPECT_EQ(scenario.pch.rootPortLaneConfig, (std::array<uint8_t, 5>{0, 0, 3, 0, 3}));
}

struct BadValue {
    const char* toml;
    const char* message;
};

// A wrong length is reported as such, while a bad element is named by its position, counted from
// 1. A lone integer is echoed in decimal, so 0x22222222 appears as 572662306. Lane settings are
// two bits wide, which makes 4 the first value out of range.
const BadValue BAD_VALUES[] = {
    {"[pch]\nlane_owners = [0, 0, 0, 0, 0, 0, 0]",
     "hsio.toml:2: key 'pch.lane_owners': expected an array of eight integers 0..0xFFFFFFFF "
     "(lane owner words 0x250..0x26C of sideband port 0xCF), got an array (not 8 values)"},
    {"[pch]\nlane_owners = 0x22222222",
     "hsio.toml:2: key 'pch.lane_owners': expected an array of eight integers 0..0xFFFFFFFF "
     "(lane owner words 0x250..0x26C of sideband port 0xCF), got 572662306"},
    {"[pch]\nroot_port_config = [0, 0, 0, 0, 0x100000000]",
     "hsio.toml:2: key 'pch.root_port_config': expected an array of five integers 0..0xFFFFFFFF "
     "(offset 0 of sideband ports 0xE0..0xE4), got an array (element 5 out of range)"},
    {"[pch]\nroot_port_lane_config = [0, 4, 0, 0, 0]",
     "hsio.toml:2: key 'pch.root_port_lane_config': expected an array of five integers 0..3 "
     "(bits 15-14 of register 0xFC of each controller's root ports), got an array (element 2 "
     "out of range)"},
    {"[pch]\nroot_port_lane_config = [0, 0, 0, 0, \"x4\"]",
     "hsio.toml:2: key 'pch.root_port_lane_config': expected an array of five integers 0..3 "
     "(bits 15-14 of register 0xFC of each controller's root ports), got an array (element 5 "
     "is not an integer)"},
};

TEST(ScenarioHsioKeys, BadValuesNameTheKeyAndWhatItTakes) {
    for (const BadValue& bad : BAD_VALUES) {
        // Since the complete text is compared, the register descriptions inside the messages are
        // fixed as well.
        EXPECT_EQ(ErrorOf("hsio.toml", bad.toml), bad.message);
    }
}

} // namespace
} // namespace vboard
