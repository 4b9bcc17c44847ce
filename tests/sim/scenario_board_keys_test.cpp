// The scenario keys of board identification and console selection: [fru], [smbus], [board].
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vboard {
namespace {

// Board scenario text is parsed under the file name board.toml, and the tests check either the
// resulting fields or the error text. Parse lays the text over a base scenario, so the result of
// one parse can feed the next; Message returns the error of a text that must be refused. Accepted
// keys and defaults come first, then how a raw image and names displace each other, then the
// limits, tried from both sides.
Scenario Parse(const std::string& toml, Scenario base = Scenario{}) {
    return ParseAs("board.toml", toml, std::move(base));
}

std::string Message(const std::string& toml) {
    return ErrorOf("board.toml", toml);
}

TEST(ScenarioBoardKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = Parse(R"(
[fru]
product = "Pellun X0"
manufacturer = "Vexel Technologies A"
present = false
[smbus]
stuck_busy = true
byte_done_limit = 3
[board]
strap = 0x4B
controller_ready = false
)");
    EXPECT_EQ(scenario.fru.product, "Pellun X0");
    EXPECT_EQ(scenario.fru.manufacturer, "Vexel Technologies A");
    EXPECT_FALSE(scenario.fru.present);
    // Names alone leave the raw image unset, so a test can tell which of the two forms the
    // scenario uses.
    EXPECT_FALSE(scenario.fru.raw.has_value());
    EXPECT_TRUE(scenario.smbusStuckBusy);
    EXPECT_EQ(scenario.smbusByteDoneLimit, 3u);
    EXPECT_EQ(scenario.boardController.strap, 0x4B);
    EXPECT_FALSE(scenario.boardController.ready);
}

TEST(ScenarioBoardKeys, TheDefaultsAreTheMiniPellunUltWithStrap0) {
    const Scenario scenario = Parse("");
    EXPECT_EQ(scenario.fru.product, "mini Pellun ULT");
    EXPECT_TRUE(scenario.fru.present);
    EXPECT_FALSE(scenario.smbusStuckBusy);
    EXPECT_FALSE(scenario.smbusByteDoneLimit.has_value());
    EXPECT_EQ(scenario.boardController.strap, 0);
    EXPECT_TRUE(scenario.boardController.ready);
}

// The second parse takes the first result as its base. A product name there must clear the
// inherited image, whereas raw and a name within one text are an error, as the bad cases below
// show.
TEST(ScenarioBoardKeys, RawReplacesTheNamesOfTheBaseAndNamesReplaceABaseRaw) {
    const Scenario raw = Parse("[fru]\nraw = \"0100000000000000\"\n");
    // Stops the test on an empty optional, because the next line dereferences it.
    ASSERT_TRUE(raw.fru.raw.has_value());
    EXPECT_EQ(*raw.fru.raw, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    const Scenario named = Parse("[fru]\nproduct = \"OsterValley\"\n", raw);
    EXPECT_FALSE(named.fru.raw.has_value());
    EXPECT_EQ(named.fru.product, "OsterValley");
}

struct BadCase {
    const char* what;
    std::string toml;
    std::vector<std::string> expected;
};

TEST(ScenarioBoardKeys, BadValuesNameTheKeyAndTheLimit) {
    const std::vector<BadCase> cases = {
        {"raw with a name",
         "[fru]\nproduct = \"x\"\nraw = \"00\"\n",
         {"board.toml:3:", "'fru.raw'", "not allowed"}},
        {"raw with a manufacturer",
         "[fru]\nraw = \"00\"\nmanufacturer = \"x\"\n",
         {"board.toml:2:", "'fru.manufacturer'"}},
        {"raw past the EEPROM",
         "[fru]\nraw = \"" + std::string(514, '0') + "\"\n",
         {"'fru.raw'", "256 bytes", "longer than the EEPROM"}},
        {"product of 64 bytes",
         "[fru]\nproduct = \"" + std::string(64, 'p') + "\"\n",
         {"'fru.product'", "63 bytes"}},
        {"manufacturer of 64 bytes",
         "[fru]\nmanufacturer = \"" + std::string(64, 'm') + "\"\n",
         {"'fru.manufacturer'", "63 bytes"}},
        {"strap past a byte",
         "[board]\nstrap = 256\n",
         {"'board.strap'", "0..255", "out of range"}},
        {"strap not a number", "[board]\nstrap = \"0\"\n", {"'board.strap'"}},
        {"present not a bool", "[fru]\npresent = 1\n", {"'fru.present'", "true or false"}},
        {"unknown board key", "[board]\nready = true\n", {"unknown key 'board.ready'"}},
        {"stuck_busy not a bool", "[smbus]\nstuck_busy = \"yes\"\n", {"'smbus.stuck_busy'"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = Message(c.toml);
        // Fragments are searched for separately, so the wording between them may change without
        // breaking the test.
        for (const std::string& part : c.expected) {
            EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }
}

// The accepted side of the same limits: 63 characters pass, and 512 digits at two per byte give
// exactly 256 bytes.
TEST(ScenarioBoardKeys, A63ByteNameAndA256ByteImageFit) {
    EXPECT_EQ(Parse("[fru]\nproduct = \"" + std::string(63, 'p') + "\"\n").fru.product.size(), 63u);
    EXPECT_EQ(Parse("[fru]\nraw = \"" + std::string(512, 'f') + "\"\n").fru.raw->size(), 256u);
}

} // namespace
} // namespace vboard
