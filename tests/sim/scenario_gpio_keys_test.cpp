// The scenario keys of the GPIO step: [gpio] ownership, p2sb_hidden, sideband_busy and
// [i2c] present, expanders.
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vboard {
namespace {

// GPIO and I2C scenario text is parsed under the name gpio.toml and checked for the fields it sets
// or the error it gives. Pad ownership is a table from hex pad ids to small codes, and expanders
// are a list of bus addresses. Accepted text goes through Parse and refused text through Message,
// whose result is searched for fragments such as the key, the range and the line.
Scenario Parse(const std::string& toml, Scenario base = Scenario{}) {
    return ParseAs("gpio.toml", toml, std::move(base));
}

std::string Message(const std::string& toml) {
    return ErrorOf("gpio.toml", toml);
}

TEST(ScenarioGpioKeys, EveryKeyReachesTheScenario) {
    // TOML keys are text even when they look like numbers, so bare and quoted pad ids must end up
    // as the same kind of map key.
    const Scenario scenario = Parse(R"(
[gpio]
ownership = { 0x0101000F = 1, "0x01040004" = 2, 0x0200000C = 3 }
p2sb_hidden = true
sideband_busy = true
[i2c]
present = false
disable_stuck = true
expanders = [0x22, 0x24]
)");
    const std::map<uint32_t, uint8_t> ownership = {
        {0x0101000F, 1}, {0x01040004, 2}, {0x0200000C, 3}};
    EXPECT_EQ(scenario.gpio.ownership, ownership);
    EXPECT_TRUE(scenario.gpio.p2sbHidden);
    EXPECT_TRUE(scenario.gpio.sidebandBusy);
    EXPECT_FALSE(scenario.i2c.present);
    EXPECT_TRUE(scenario.i2c.disableStuck);
    EXPECT_EQ(scenario.i2c.expanders, (std::vector<uint8_t>{0x22, 0x24}));
}

TEST(ScenarioGpioKeys, DefaultsAreHostOwnedPadsAWorkingP2sbAndBothExpanders) {
    // A table header with nothing under it is valid and leaves the map empty.
    const Scenario scenario = Parse("[gpio.ownership]\n");
    EXPECT_TRUE(scenario.gpio.ownership.empty());
    EXPECT_FALSE(scenario.gpio.p2sbHidden);
    EXPECT_FALSE(scenario.gpio.sidebandBusy);
    EXPECT_TRUE(scenario.i2c.present);
    EXPECT_FALSE(scenario.i2c.disableStuck);
    EXPECT_EQ(scenario.i2c.expanders, (std::vector<uint8_t>{0x22, 0x23}));
    // An empty array is not the same as an absent key: it removes both default expanders.
    EXPECT_TRUE(Parse("[i2c]\nexpanders = []\n").i2c.expanders.empty());
}

struct BadCase {
    const char* what;
    std::string toml;
    std::vector<std::string> expected;
};

TEST(ScenarioGpioKeys, BadValuesNameTheKeyAndWhatItTakes) {
    const std::vector<BadCase> cases = {
        {"pad past its group",
         "[gpio.ownership]\n0x01040010 = 1\n",
         {"gpio.toml:2:", "'gpio.ownership.0x01040010'", "pad id"}},
        {"group of no series",
         "[gpio]\nownership = { 0x010A0000 = 1 }\n",
         {"'gpio.ownership.0x010A0000'"}},
        {"not hexadecimal", "[gpio.ownership]\n15 = 1\n", {"'gpio.ownership.15'", "pad id"}},
        {"trailing text", "[gpio.ownership]\n\"0x0101000Fz\" = 1\n", {"pad id"}},
        {"code past two bits",
         "[gpio.ownership]\n0x0101000F = 4\n",
         {"'gpio.ownership.0x0101000F'", "0..3", "out of range"}},
        {"same pad in two spellings",
         "[gpio.ownership]\n0x0101000f = 1\n0x0101000F = 2\n",
         {"gpio.toml:3:", "'gpio.ownership.0x0101000F'", "each pad once", "'0x0101000f' (line 2)"}},
        {"same pad twice inline",
         "[gpio]\nownership = { 0x0101000F = 1, \"0x0101000f\" = 1 }\n",
         {"gpio.toml:2:", "'gpio.ownership.0x0101000f'", "each pad once"}},
        {"ownership not a table", "[gpio]\nownership = 1\n", {"'gpio.ownership'", "a table"}},
        {"hidden not a bool", "[gpio]\np2sb_hidden = 1\n", {"'gpio.p2sb_hidden'", "true or false"}},
        {"address past 7 bits",
         "[i2c]\nexpanders = [0x22, 0x80]\n",
         {"'i2c.expanders'", "0x08..0x77", "out of range"}},
        {"reserved address", "[i2c]\nexpanders = [0x03]\n", {"'i2c.expanders'"}},
        {"expanders not an array", "[i2c]\nexpanders = 0x22\n", {"'i2c.expanders'", "array"}},
        {"unknown key", "[i2c]\nspeed = 100\n", {"unknown key 'i2c.speed'"}},
    };
    for (const BadCase& c : cases) {
        const std::string message = Message(c.toml);
        for (const std::string& part : c.expected) {
            // The label and the complete message are printed, since one text can fail on several
            // fragments.
            EXPECT_NE(message.find(part), std::string::npos)
                << c.what << ": \"" << message << "\" lacks \"" << part << "\"";
        }
    }
}

} // namespace
} // namespace vboard
