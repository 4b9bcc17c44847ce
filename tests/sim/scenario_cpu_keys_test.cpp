// The scenario keys of the processor and the reset-request PPI: [cpu], [ppis] reset_request.
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>

namespace vboard {
namespace {

// Processor scenario text is parsed under the file name cpu.toml and checked for the fields it
// sets or the error it gives. Parse serves the tests of accepted text and of defaults, Message
// those of refused text. Bad values come from a table and are compared with the complete message,
// while for an unknown key just the start of the message is compared.
Scenario Parse(const std::string& toml) {
    return ParseAs("cpu.toml", toml);
}

std::string Message(const std::string& toml) {
    return ErrorOf("cpu.toml", toml);
}

TEST(ScenarioCpuKeys, EveryKeyReachesTheScenario) {
    // MSR numbers are quoted hex keys in either letter case. TOML integers are signed 64-bit, so a
    // value with the top bit set, such as the one for 0xFE, has to be written as a string.
    const Scenario scenario = Parse(R"(
[cpu]
signature = 0x000906E9
smx = false
getsec_capabilities = 0x1FD
msr = { "0x3A" = 0x40001, "0x1fb" = 0xE0, "0xFE" = "0xFFFFFFFFFFFFFFFF" }
[ppis]
reset_request = false
)");
    EXPECT_EQ(scenario.cpu.signature, 0x000906E9u);
    EXPECT_FALSE(scenario.cpu.smx);
    EXPECT_EQ(scenario.cpu.getsecCapabilities, 0x1FDu);
    const std::map<uint32_t, uint64_t> msrs = {
        {0x3A, 0x40001}, {0x1FB, 0xE0}, {0xFE, 0xFFFFFFFFFFFFFFFFull}};
    EXPECT_EQ(scenario.cpu.msrs, msrs);
    EXPECT_FALSE(scenario.resetRequestPpi);
}

TEST(ScenarioCpuKeys, DefaultsKeepTheModelsProcessor) {
    const Scenario scenario = Parse("");
    // An unset signature differs from a signature of 0: it means the scenario gives none.
    EXPECT_FALSE(scenario.cpu.signature.has_value());
    EXPECT_TRUE(scenario.cpu.smx);
    EXPECT_EQ(scenario.cpu.getsecCapabilities, 0u);
    EXPECT_TRUE(scenario.cpu.msrs.empty());
    EXPECT_TRUE(scenario.resetRequestPpi);
}

struct BadValue {
    const char* toml;
    const char* message;
};

const BadValue BAD_VALUES[] = {
    {"[cpu]\nsignature = -1",
     "cpu.toml:2: key 'cpu.signature': expected an integer 0..0xFFFFFFFF (CPUID leaf 1 EAX), got "
     "-1 (out of range)"},
    {"[cpu]\nsmx = 1", "cpu.toml:2: key 'cpu.smx': expected true or false, got 1"},
    {"[cpu]\ngetsec_capabilities = \"1\"",
     "cpu.toml:2: key 'cpu.getsec_capabilities': expected an integer 0..0xFFFFFFFF "
     "(GETSEC[CAPABILITIES] EAX), got \"1\""},
    {"[cpu]\nmsr = 5", "cpu.toml:2: key 'cpu.msr': expected a table of MSR numbers to values, "
                       "e.g. { \"0x1FB\" = 0xE0 }, got 5"},
    {"[cpu]\nmsr = { \"507\" = 1 }",
     "cpu.toml:2: key 'cpu.msr.507': expected an MSR number such as \"0x1FB\" (0x0..0xFFFFFFFF)"},
    {"[cpu]\nmsr = { \"0x100000000\" = 1 }",
     "cpu.toml:2: key 'cpu.msr.0x100000000': expected an MSR number such as \"0x1FB\" "
     "(0x0..0xFFFFFFFF)"},
    {"[cpu]\nmsr = { \"0x3A\" = -1 }",
     "cpu.toml:2: key 'cpu.msr.0x3A': expected an integer 0..0x7FFFFFFFFFFFFFFF or a string "
     "\"0x\" with up to 16 hex digits, got -1 (out of range)"},
    {"[cpu]\nmsr = { \"0x3A\" = \"0x10000000000000000\" }",
     "cpu.toml:2: key 'cpu.msr.0x3A': expected an integer 0..0x7FFFFFFFFFFFFFFF or a string "
     "\"0x\" with up to 16 hex digits, got \"0x10000000000000000\""},
    {"[cpu]\nmsr = { \"0x3A\" = true }",
     "cpu.toml:2: key 'cpu.msr.0x3A': expected an integer 0..0x7FFFFFFFFFFFFFFF or a string "
     "\"0x\" with up to 16 hex digits, got true"},
    {"[ppis]\nreset_request = \"yes\"",
     "cpu.toml:2: key 'ppis.reset_request': expected true or false, got \"yes\""},
};

TEST(ScenarioCpuKeys, AWrongValueNamesItsKeyAndWhatItExpects) {
    for (const BadValue& bad : BAD_VALUES) {
        // Exact comparison: a changed word in the parser's message has to be changed in the table
        // too.
        EXPECT_EQ(Message(bad.toml), bad.message) << bad.toml;
    }
}

TEST(ScenarioCpuKeys, AnUnknownKeyIsNamed) {
    // The prefix ends after the key's name, so text that follows it is free to change.
    EXPECT_TRUE(
        Message("[cpu]\nstepping = 3").starts_with("cpu.toml:2: unknown key 'cpu.stepping'"))
        << Message("[cpu]\nstepping = 3");
}

} // namespace
} // namespace vboard
