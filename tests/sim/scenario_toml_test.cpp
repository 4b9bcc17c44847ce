// Scenario files: every error names the file, the line and key, and what was expected, on one
// line; every accepted key reaches the Scenario.
#include "TempPath.h"
#include "scenario/PiNames.h"
#include "scenario/ScenarioToml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace vboard {
namespace {

using sim::TempPath;

// Written in upper case without braces, the form FormatGuid returns, so the tests can compare its
// result with this text directly.
constexpr const char* BOOT_STATE_GUID = "60B5E939-0FCF-4227-BA83-6BBED45BC0E3";

// [[hob]] entries of `dataBytes` bytes each, one per element.
std::string Hobs(std::initializer_list<size_t> dataBytes) {
    std::string toml;
    for (const size_t bytes : dataBytes) {
        toml += "[[hob]]\nguid = \"" + std::string(BOOT_STATE_GUID) + "\"\ndata = \"" +
                std::string(2 * bytes, '0') + "\"\n";
    }
    return toml;
}

// The label becomes part of the gtest name, so it must be unique and hold only letters, digits and
// underscores. The text is a std::string because some cases build theirs at run time.
struct ErrorCase {
    const char* label;
    std::string toml;
    std::vector<std::string> expected; // substrings of the message
};

// Text that parses gives "(accepted)", which lacks the "case.toml:" prefix and so fails the check
// in the test below. An exception of another type isn't caught and fails the test on its own.
std::string Message(const std::string& toml) {
    try {
        ParseScenarioToml(toml, "case.toml", Scenario{});
    } catch (const ScenarioError& error) {
        return error.what();
    }
    return "(accepted)";
}

class ScenarioErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScenarioErrors, NameTheFileTheKeyAndWhatWasExpected) {
    const ErrorCase& c = GetParam();
    const std::string message = Message(c.toml);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(message.rfind("case.toml:", 0), 0u) << message;
    // Keys and values are quoted in messages, so a newline inside one has to come out escaped or
    // the message would break into two lines.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // Parts are looked for one by one and in no particular order, so a case lists only the pieces
    // that matter to it.
    for (const auto& part : c.expected) {
        EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
    }
}

// Limits are probed one step outside: 9_999_999 and 20_000_000_001 for tsc_hz, 65505 bytes for a
// HOB, 0x100000000 for attributes. A missing key is reported at the line of its entry's header,
// and the bad digit in "00zz" is at position 3 because positions count from 1. In NewlineInKey the
// TOML escape makes a real newline, shown as \n; in BackslashBesideAnEscape the single-quoted
// string holds a real backslash, shown doubled, so the two can't be confused.
const ErrorCase ERROR_CASES[] = {
    {"UnknownTopLevelKey",
     "name = \"x\"\ncolour = 1\n",
     {"case.toml:2:", "unknown key 'colour'", "boot.mode"}},
    {"UnknownKeyInTable", "[boot]\nmod = 1\n", {"case.toml:2:", "unknown key 'boot.mod'"}},
    {"UnknownTable", "[gpu]\nclock = 1\n", {"unknown key 'gpu'"}},
    {"UnknownKeyInVariable",
     "[[variable]]\nname = \"A\"\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"\"\n"
     "[[variable]]\nnmae = \"B\"\n",
     {"case.toml:6:", "[[variable]] entry 2: unknown key 'nmae'", "expected one of: name, guid"}},
    {"StringForInteger",
     "[cpu]\n\ntsc_hz = \"fast\"\n",
     {"case.toml:3:", "key 'cpu.tsc_hz'", "expected an integer 10000000..20000000000",
      "got \"fast\""}},
    {"ZeroTscFrequency", "[cpu]\ntsc_hz = 0\n", {"key 'cpu.tsc_hz'", "got 0", "out of range"}},
    {"TscFrequencyBelowTenMegahertz",
     "[cpu]\ntsc_hz = 9_999_999\n",
     {"case.toml:2:", "key 'cpu.tsc_hz'", "got 9999999", "out of range", "10 MHz to 20 GHz"}},
    {"TscFrequencyAboveTwentyGigahertz",
     "[cpu]\ntsc_hz = 20_000_000_001\n",
     {"case.toml:2:", "key 'cpu.tsc_hz'", "got 20000000001", "out of range"}},
    {"FloatForInteger", "[cpu]\ntsc_hz = 2.4e9\n", {"key 'cpu.tsc_hz'", "got the number"}},
    {"UnknownBootModeName",
     "[boot]\nmode = \"S3\"\n",
     {"key 'boot.mode'", "got \"S3\"", "BOOT_ON_S3_RESUME"}},
    {"BootModeTooLarge", "[boot]\nmode = 256\n", {"key 'boot.mode'", "0..0xFF", "out of range"}},
    {"IntegerForBoolean",
     "[ppis]\npcd = 1\n",
     {"key 'ppis.pcd'", "expected true or false", "got 1"}},
    {"ScalarForTable", "boot = 3\n", {"key 'boot'", "expected a table [boot]", "got 3"}},
    {"TableForArrayOfTables", "[variable]\nname = \"A\"\n", {"key 'variable'", "[[variable]]"}},
    {"ZeroFailingAllocation",
     "[foundation]\nfail_allocation = 0\n",
     {"key 'foundation.fail_allocation'", "out of range"}},
    {"NegativePoolLimit",
     "[foundation]\npool_limit = -1\n",
     {"key 'foundation.pool_limit'", "out of range"}},
    {"OddHex",
     "[[hob]]\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"abc\"\n",
     {"case.toml:3:", "[[hob]] entry 1: key 'data'", "even length", "odd number of digits"}},
    {"NonHexDigit",
     "[[hob]]\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"00zz\"\n",
     {"key 'data'", "not a hex digit at position 3"}},
    {"SeparatedHex",
     "[[hob]]\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"00 11 \"\n",
     {"key 'data'", "not a hex digit"}},
    {"HobTooLong",
     "[[hob]]\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"" +
         std::string(2 * 65505, '0') + "\"\n",
     {"key 'data'", "too long for a HOB"}},
    {"ShortGuid",
     "[[hob]]\nguid = \"60B5E939-0FCF-4227\"\ndata = \"\"\n",
     {"case.toml:2:", "key 'guid'", "registry form", "got \"60B5E939-0FCF-4227\""}},
    {"GuidWithBadDigit",
     "[[hob]]\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0EG\"\ndata = \"\"\n",
     {"key 'guid'", "registry form"}},
    {"GuidWithSign",
     "[[hob]]\nguid = \"+0B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"\"\n",
     {"key 'guid'", "registry form"}},
    {"GuidMisplacedDash",
     "[[hob]]\nguid = \"60B5E9390-FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"\"\n",
     {"key 'guid'", "registry form"}},
    {"MissingVariableGuid",
     "[[variable]]\nname = \"BootState\"\ndata = \"00\"\n",
     {"case.toml:1:", "[[variable]] entry 1: missing key 'guid'"}},
    {"MissingHobData",
     "[[hob]]\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\n",
     {"[[hob]] entry 1: missing key 'data'"}},
    {"EmptyVariableName",
     "[[variable]]\nname = \"\"\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"\"\n",
     {"key 'name'", "non-empty"}},
    {"AttributesTooLarge",
     "[[variable]]\nname = \"A\"\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \"\"\n"
     "attributes = 0x100000000\n",
     {"case.toml:5:", "key 'attributes'", "out of range"}},
    {"InvalidToml", "name = \"x\"\n[boot\n", {"case.toml:2:", "invalid TOML"}},
    {"DuplicateKey", "name = \"a\"\nname = \"b\"\n", {"case.toml:2:", "invalid TOML"}},
    {"QuotedKeyWithDot",
     "\"boot.mode\" = 3\n",
     {"case.toml:1:", "key '\"boot.mode\"'", "quoted key may not hold a dot", "'boot.mode'"}},
    {"QuotedKeyWithDotBesideItsTable",
     "\"boot.mode\" = 3\n[boot]\nmode = 2\n",
     {"case.toml:1:", "key '\"boot.mode\"'"}},
    {"QuotedKeyWithDotInATable",
     "[boot]\n\"wake.status\" = true\n",
     {"case.toml:2:", "key 'boot.\"wake.status\"'"}},
    {"NewlineInKey", "\"na\\nme\" = \"x\"\n", {"case.toml:1:", "unknown key 'na\\nme'"}},
    {"NewlineInValue",
     "[boot]\nmode = \"BOOT_ON_S3_RESUME\\n\"\n",
     {"key 'boot.mode'", "got \"BOOT_ON_S3_RESUME\\n\""}},
    {"ControlCharactersInValue",
     "[boot]\ncapsule = \"\\u001B[1m\\t\\u007F\"\n",
     {"key 'boot.capsule'", "got \"\\u001B[1m\\t\\u007F\""}},
    {"BackslashBesideAnEscape",
     "[boot]\ncapsule = 'a\\nb'\n",
     {"key 'boot.capsule'", "got \"a\\\\nb\""}},
    {"NegativeIntegerPast64Bits",
     "[cpu]\ntsc_hz = -9_223_372_036_854_775_809\n",
     {"case.toml:2:", "invalid TOML", "'-9_223_372_036_854_775_809' is not representable"}},
    {"NegativeIntegerPast64BitsInAnArray",
     "[me]\nabsent = [1, -99999999999999999999]\n",
     {"case.toml:2:", "'-99999999999999999999' is not representable"}},
    {"HobsThatDoNotFitTogether",
     Hobs({65504, 65504, 65504, 65504}),
     {"case.toml:12:", "[[hob]] entry 4: key 'data'", "fits in the HOB list", "262080 bytes",
      "got 262112"}},
    {"HobsThatOverflowByOneRoundedByte",
     Hobs({65504, 65504, 65504, 65473}),
     {"[[hob]] entry 4: key 'data'", "got 262088"}},
};

// The last argument names each test after its label in place of a running number, so a failure
// points to its case and adding a case doesn't rename the others.
INSTANTIATE_TEST_SUITE_P(Table, ScenarioErrors, testing::ValuesIn(ERROR_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// Uses EXPECT because ASSERT can't be used in a function that returns a value. On bad text the
// failure is recorded and an empty Guid is returned, so an empty optional is never dereferenced.
Guid MustParseGuid(const char* text) {
    const auto guid = ParseGuid(text);
    EXPECT_TRUE(guid.has_value()) << text;
    return guid.value_or(Guid{});
}

// The GUIDs are written in lower case, in braces and in upper case, and the data in mixed case.
// They must all be read, and FormatGuid must give back the one upper-case form.
TEST(ScenarioToml, EveryKeyReachesTheScenario) {
    const Scenario scenario = ParseScenarioToml(R"(
name = "everything"
[boot]
mode = "BOOT_ON_S3_RESUME"
[cpu]
tsc_hz = 1_900_000_000
[ppis]
pcd = false
[foundation]
fail_allocation = 3
pool_limit = 0
fail_create_hob = 2
[[variable]]
name = "BootState"
guid = "60b5e939-0fcf-4227-ba83-6bbed45bc0e3"
data = "00"
[[variable]]
name = "Größe"
guid = "{F38D1338-AF7A-4FB6-91DB-1A9C2183570D}"
data = "DEADbeef"
attributes = 3
[[hob]]
guid = "54C61C94-287D-4DC5-99D5-D38D1A53AE6B"
data = "0102"
[[hob]]
guid = "DBA6A7E3-BB57-4BE7-8AF8-D578DB7E5687"
data = ""
)",
                                                "everything.toml", Scenario{});
    EXPECT_EQ(scenario.name, "everything");
    EXPECT_EQ(scenario.bootMode, BOOT_ON_S3_RESUME);
    EXPECT_EQ(scenario.tscHz, 1'900'000'000u);
    EXPECT_FALSE(scenario.pcdPpi);
    EXPECT_EQ(scenario.faults.failAllocation, 3u);
    // 0 is a real limit here and is accepted, unlike fail_allocation = 0, which the error table
    // expects to be out of range.
    EXPECT_EQ(scenario.faults.poolLimit, 0u);
    EXPECT_EQ(scenario.faults.failCreateHob, 2u);

    // Stops the test before the indexing below if the count is wrong.
    ASSERT_EQ(scenario.variables.size(), 2u);
    EXPECT_EQ(scenario.variables[0].name, u"BootState");
    EXPECT_EQ(FormatGuid(scenario.variables[0].guid), BOOT_STATE_GUID);
    EXPECT_EQ(scenario.variables[0].data, std::vector<uint8_t>{0x00});
    // The first variable gives no attributes and gets 7; the second sets 3.
    EXPECT_EQ(scenario.variables[0].attributes, 7u);
    // The name goes from UTF-8 to UTF-16: seven bytes in the file become five units, as ö and ß
    // take two bytes each but one unit.
    EXPECT_EQ(scenario.variables[1].name, u"Größe");
    EXPECT_EQ(FormatGuid(scenario.variables[1].guid), "F38D1338-AF7A-4FB6-91DB-1A9C2183570D");
    EXPECT_EQ(scenario.variables[1].data, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(scenario.variables[1].attributes, 3u);

    ASSERT_EQ(scenario.hobs.size(), 2u);
    EXPECT_EQ(FormatGuid(scenario.hobs[0].guid), "54C61C94-287D-4DC5-99D5-D38D1A53AE6B");
    EXPECT_EQ(scenario.hobs[0].data, (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(FormatGuid(scenario.hobs[1].guid), "DBA6A7E3-BB57-4BE7-8AF8-D578DB7E5687");
    // An empty string is valid data and gives an empty HOB, while leaving the data key out is an
    // error.
    EXPECT_TRUE(scenario.hobs[1].data.empty());
}

// Each GUID HOB costs its data plus 24 bytes of header and GUID, rounded up to 8. Three of 65504
// take 3 * 65528 = 196584, and 65472 + 24 = 65496 brings the sum to 262080, the exact limit. One
// byte more, 65473, rounds up to 65504 and gives the 262088 that the error table expects to be
// refused.
TEST(ScenarioToml, HobsThatFillTheHobListExactlyAreTaken) {
    const Scenario scenario =
        ParseScenarioToml(Hobs({65504, 65504, 65504, 65472}), "full.toml", Scenario{});
    ASSERT_EQ(scenario.hobs.size(), 4u);
    EXPECT_EQ(scenario.hobs[3].data.size(), 65472u);
}

// U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
// give 0xDE00, so one character of the file takes two units of the name.
TEST(ScenarioToml, VariableNamesBeyondTheBasicPlaneBecomeSurrogatePairs) {
    const Scenario scenario = ParseScenarioToml(
        "[[variable]]\nname = \"A\U0001F600\"\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\n"
        "data = \"\"\n",
        "emoji.toml", Scenario{});
    ASSERT_EQ(scenario.variables.size(), 1u);
    EXPECT_EQ(scenario.variables[0].name, (std::u16string{u'A', 0xD83D, 0xDE00}));
}

TEST(ScenarioToml, WhatTheFileDoesNotSayComesFromTheBase) {
    Scenario base;
    // Far below the 10 MHz that tsc_hz takes in a file, so finding it again below shows that
    // values from the base are carried over without the range check.
    base.tscHz = 1234;
    base.fru.product = "OsterValley";
    // Both variables share a GUID and differ in name, so the entry for BootState in the text must
    // touch only the first of them.
    base.variables.push_back({u"BootState", MustParseGuid(BOOT_STATE_GUID), 7, {0x01}});
    base.variables.push_back({u"OsProfile", MustParseGuid(BOOT_STATE_GUID), 7, {0x05}});

    const Scenario scenario = ParseScenarioToml(R"(
[boot]
mode = 0x05
[[variable]]
name = "BootState"
guid = "60B5E939-0FCF-4227-BA83-6BBED45BC0E3"
data = "00"
attributes = 6
[[variable]]
name = "BootState"
guid = "F38D1338-AF7A-4FB6-91DB-1A9C2183570D"
data = "02"
)",
                                                "scenarios/clean-state.toml", base);
    // Neither the text nor the base sets a name, so it comes from the path with the folder and the
    // extension removed.
    EXPECT_EQ(scenario.name, "clean-state");
    EXPECT_EQ(scenario.bootMode, BOOT_ON_S4_RESUME);
    EXPECT_EQ(scenario.tscHz, 1234u);
    EXPECT_EQ(scenario.fru.product, "OsterValley");
    // Two variables from the base plus one new one: the first BootState entry of the text
    // overwrites, and the second, under another GUID, is added at the end.
    ASSERT_EQ(scenario.variables.size(), 3u);
    // Same name and GUID replaces in place; another GUID is another variable.
    EXPECT_EQ(scenario.variables[0].data, std::vector<uint8_t>{0x00});
    EXPECT_EQ(scenario.variables[0].attributes, 6u);
    EXPECT_EQ(scenario.variables[1].name, u"OsProfile");
    EXPECT_EQ(scenario.variables[2].data, std::vector<uint8_t>{0x02});
}

// A missing file and a directory fail for different reasons, and the message must give the right
// one after the path. The reason for the missing file is the system's own POSIX error text.
TEST(ScenarioToml, UnreadableFilesAreNamed) {
    const auto missing = TempPath("no-such-scenario.toml");
    const auto directory = std::filesystem::temp_directory_path();
    for (const auto& [path, reason] : {std::pair{missing, "No such file or directory"},
                                       std::pair{directory, "it is a directory"}}) {
        try {
            LoadScenarioToml(path, Scenario{});
            // Reached only if nothing was thrown; without it a path that loads would pass the test
            // unnoticed.
            ADD_FAILURE() << path << " was accepted";
        } catch (const ScenarioError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(path.string() + ": cannot read the scenario file", 0), 0u)
                << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
        }
    }
}

TEST(ScenarioToml, LoadedFileNamesItselfInMessages) {
    const auto path = TempPath("bad-scenario.toml");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before it is loaded. A named stream would still be open, perhaps with its
    // text unwritten.
    std::ofstream(path) << "[cpu]\ntsc_hz = true\n";
    try {
        LoadScenarioToml(path, Scenario{});
        ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& error) {
        // The message starts with the full path as it was passed in, not just the file name,
        // followed by the line of the bad key.
        EXPECT_EQ(std::string(error.what()).rfind(path.string() + ":2: key 'cpu.tsc_hz'", 0), 0u)
            << error.what();
    }
    // Runs whether the file was accepted or refused with a ScenarioError, so neither outcome
    // leaves it behind.
    std::filesystem::remove(path);
}

// Loads every .toml file in the scenario folder, so a new example is covered as soon as it is
// added there, and a renamed or removed key shows up in the examples that still use it.
TEST(ScenarioToml, ExampleScenariosParse) {
    size_t examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(BOARDINIT_SCENARIO_DIR)) {
        if (entry.path().extension() != ".toml") {
            continue;
        }
        ++examples;
        EXPECT_NO_THROW(LoadScenarioToml(entry.path(), Scenario{})) << entry.path();
    }
    // Without a minimum, a folder holding no scenarios would pass, since the loop would have
    // nothing to check.
    EXPECT_GE(examples, 2u);
}

// Ties the example to what it is meant to show: it must set the S3 resume mode and exactly one
// variable. Adding another variable to s3-resume.toml breaks this test.
TEST(ScenarioToml, S3ExampleResumesWithACleanBootState) {
    const Scenario scenario =
        LoadScenarioToml(std::filesystem::path(BOARDINIT_SCENARIO_DIR) / "s3-resume.toml", {});
    EXPECT_EQ(scenario.bootMode, BOOT_ON_S3_RESUME);
    ASSERT_EQ(scenario.variables.size(), 1u);
    EXPECT_EQ(scenario.variables[0].name, u"BootState");
    EXPECT_EQ(FormatGuid(scenario.variables[0].guid), BOOT_STATE_GUID);
}

} // namespace
} // namespace vboard
