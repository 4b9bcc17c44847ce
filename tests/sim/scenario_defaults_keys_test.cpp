// The scenario keys of the defaults file: [defaults] with its variables, sections or raw
// contents, and none at all.
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>

namespace vboard {
namespace {

// Text describing a defaults file is parsed under the name defaults.toml and checked for the
// scenario it builds or the message it causes. The file can be given as variables and sections, as
// raw contents, or as not present, and the tests cover each form and the refusal of raw together
// with a format. Parse serves accepted text and Message refused text. Errors inside a repeated
// table carry the entry's number, counted from 1.
Scenario Parse(const std::string& toml) {
    return ParseAs("defaults.toml", toml);
}

std::string Message(const std::string& toml) {
    return ErrorOf("defaults.toml", toml);
}

TEST(ScenarioDefaultsKeys, EveryKeyReachesTheScenario) {
    // The two section entries must stay in file order, since the first is the base store and
    // deltas may only follow in later ones. The offset 0xFFFF is the highest that a delta accepts.
    const Scenario scenario = Parse(R"(
[defaults]
format = "normal"
[[defaults.variable]]
name = "A"
guid = "E59376D7-2DD9-42A3-9EC8-1D71D5E3C1EC"
state = 0x3E
attributes = 3
data = "0102"
[[defaults.section]]
profiles = [[0, 0x57], [1, 0x20]]
[[defaults.section]]
profiles = [[0, 0x20]]
deltas = [[94, 0xAB], [0xFFFF, 0]]
)");
    const DefaultsScenario& defaults = scenario.defaults;
    EXPECT_TRUE(defaults.present);
    EXPECT_EQ(defaults.format, VariableStoreFormat::Normal);
    // The element checks below index the vector, so a wrong size has to end the test here.
    ASSERT_EQ(defaults.variables.size(), 1u);
    EXPECT_EQ(defaults.variables[0].name, u"A");
    EXPECT_EQ(defaults.variables[0].state, 0x3E);
    EXPECT_EQ(defaults.variables[0].attributes, 3u);
    EXPECT_EQ(defaults.variables[0].data, (std::vector<uint8_t>{1, 2}));
    ASSERT_EQ(defaults.sections.size(), 2u);
    EXPECT_EQ(defaults.sections[0].profiles,
              (std::vector<std::array<uint16_t, 2>>{{0, 0x57}, {1, 0x20}}));
    EXPECT_EQ(defaults.sections[1].deltas,
              (std::vector<std::pair<uint16_t, uint8_t>>{{94, 0xAB}, {0xFFFF, 0}}));
    EXPECT_FALSE(defaults.raw.has_value());
}

// Variables in the text replace the default ones and are not added to them: the default file has
// two, and a text with one entry leaves one.
TEST(ScenarioDefaultsKeys, AbsentKeepsTheDefaultFileAndRawOrPresentReplaceIt) {
    const Scenario none = Parse("");
    EXPECT_TRUE(none.defaults.present);
    EXPECT_EQ(none.defaults.format, VariableStoreFormat::Authenticated);
    EXPECT_EQ(none.defaults.variables.size(), 2u);
    EXPECT_EQ(none.defaults.sections.size(), 2u);
    // Comparing the optional itself with the vector makes an unset raw a plain failure, with no
    // dereference of an empty value.
    EXPECT_EQ(Parse("[defaults]\nraw = \"00ff\"").defaults.raw, (std::vector<uint8_t>{0x00, 0xFF}));
    EXPECT_FALSE(Parse("[defaults]\npresent = false").defaults.present);
    // A variable's state and attributes default to present and 7.
    const Scenario one = Parse("[[defaults.variable]]\nname = \"B\"\n"
                               "guid = \"E59376D7-2DD9-42A3-9EC8-1D71D5E3C1EC\"\ndata = \"\"");
    ASSERT_EQ(one.defaults.variables.size(), 1u);
    EXPECT_EQ(one.defaults.variables[0].state, 0x3F);
    EXPECT_EQ(one.defaults.variables[0].attributes, 7u);
}

struct BadValue {
    const char* toml;
    const char* message;
};

const BadValue BAD_VALUES[] = {
    {"[defaults]\nformat = \"packed\"",
     "defaults.toml:2: key 'defaults.format': expected \"authenticated\" or \"normal\", got "
     "\"packed\""},
    {"[defaults]\npresent = 0", "defaults.toml:2: key 'defaults.present': expected true or false "
                                "(false: the flash holds no defaults file), got 0"},
    {"[defaults]\nraw = \"0\"",
     "defaults.toml:2: key 'defaults.raw': expected a hex string of even length (the file's "
     "contents after its header), got \"0\" (odd number of digits)"},
    {"[[defaults.section]]\nprofiles = [[0, 0x10000]]",
     "defaults.toml:2: [[defaults.section]] entry 1: key 'profiles': expected an array of "
     "[default_id, profile_id] pairs of integers 0..0xFFFF, got an array (out of range)"},
    {"[[defaults.section]]\nprofiles = [[0, 1]]\n[[defaults.section]]\ndeltas = [[1, 256]]",
     "defaults.toml:4: [[defaults.section]] entry 2: key 'deltas': expected an array of [offset, "
     "value] pairs, offset 0..0xFFFF and value 0..0xFF, got an array (out of range)"},
    {"[[defaults.section]]\ndeltas = [[1, 2]]",
     "defaults.toml:1: [[defaults.section]] entry 1: key 'deltas': the first section holds the "
     "base store; deltas belong to the sections after it"},
    {"[[defaults.variable]]\nname = \"A\"\nguid = \"E59376D7-2DD9-42A3-9EC8-1D71D5E3C1EC\"\n"
     "data = \"\"\nstate = 256",
     "defaults.toml:5: [[defaults.variable]] entry 1: key 'state': expected an integer 0..0xFF "
     "(0x3F present, 0xFF a header never written), got 256 (out of range)"},
    {"[defaults]\nraw = \"00\"\nformat = \"normal\"",
     "defaults.toml:2: key 'defaults.raw' gives the whole file; 'defaults.format', "
     "[[defaults.variable]] and [[defaults.section]] are not allowed with it"},
};

TEST(ScenarioDefaultsKeys, AWrongValueNamesItsKeyAndWhatItExpects) {
    for (const BadValue& bad : BAD_VALUES) {
        // The whole message is compared, and the text is printed on failure because the table
        // entries have no label.
        EXPECT_EQ(Message(bad.toml), bad.message) << bad.toml;
    }
}

// Two message shapes are covered: a key of a plain table is named with its table, as in
// 'defaults.size', while a key of a repeated table is named alone after the entry number.
TEST(ScenarioDefaultsKeys, AnUnknownKeyIsNamed) {
    EXPECT_TRUE(Message("[defaults]\nsize = 3")
                    .starts_with("defaults.toml:2: unknown key "
                                 "'defaults.size'"));
    EXPECT_TRUE(Message("[[defaults.variable]]\nname = \"A\"\ncolour = 1")
                    .starts_with("defaults.toml:3: [[defaults.variable]] entry 1: unknown key "
                                 "'colour'"));
}

} // namespace
} // namespace vboard
