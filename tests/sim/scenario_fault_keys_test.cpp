// The scenario keys of the fault matrix: [pci] absent, [ppis] variable, [pch] pm_timer_stuck and
// [cpu] rdrand_stuck.
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vboard {
namespace {

// Fault switches are parsed under the name faults.toml, starting from a default scenario, and
// checked for their fields or their error. Functions to be absent are written as "00:DD.F" text
// and become pairs of device and function number; the other keys are plain booleans. Refused texts
// go to ErrorOf directly and need only contain the expected fragment.
Scenario Parse(const std::string& toml) {
    return ParseAs("faults.toml", toml, Scenario{});
}

TEST(ScenarioFaultKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = Parse(R"(
[pci]
absent = ["00:1F.4", "00:16.0", "00:1c.7"]
[ppis]
variable = false
[pch]
pm_timer_stuck = true
[cpu]
rdrand_stuck = true
)");
    // Device digits are hexadecimal in either case, so "00:1c.7" becomes {0x1C, 7}. The order of
    // the list is kept.
    EXPECT_EQ(scenario.absentPciFunctions,
              (std::vector<PciFunctionId>{{0x1F, 4}, {0x16, 0}, {0x1C, 7}}));
    EXPECT_FALSE(scenario.variablePpi);
    EXPECT_TRUE(scenario.pch.pmTimerStuck);
    EXPECT_TRUE(scenario.cpu.rdrandStuck);
}

TEST(ScenarioFaultKeys, DefaultsAreEveryFunctionTheVariablePpiAndARunningTimer) {
    // An explicit empty list is valid and removes no function.
    const Scenario scenario = Parse("[pci]\nabsent = []\n");
    EXPECT_TRUE(scenario.absentPciFunctions.empty());
    EXPECT_TRUE(scenario.variablePpi);
    EXPECT_FALSE(scenario.pch.pmTimerStuck);
    EXPECT_FALSE(scenario.cpu.rdrandStuck);
}

TEST(ScenarioFaultKeys, BadFunctionsNameTheKeyAndWhatItTakes) {
    // Bus 01 is not bus 0, device 0x20 is one past the last PCI device 0x1F, and function 8 is one
    // past 7. "+F" guards against number parsing that takes a sign. Duplicates are found by value,
    // so 1F and 1f count as the same function. Elements are counted from 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[pci]\nabsent = [\"0:31.4\"]\n", "element 1 is not a function \"00:DD.F\""},
        {"[pci]\nabsent = [\"01:00.0\"]\n", "element 1 is not a function"},
        {"[pci]\nabsent = [\"00:20.0\"]\n", "element 1 is not a function"},
        {"[pci]\nabsent = [\"00:1F.8\"]\n", "element 1 is not a function"},
        {"[pci]\nabsent = [\"00:+F.1\"]\n", "element 1 is not a function"},
        {"[pci]\nabsent = [\"00:1F.4\", 4]\n", "element 2 is not a function"},
        {"[pci]\nabsent = [\"00:1F.4\", \"00:1f.4\"]\n", "element 2 names a function again"},
        {"[pci]\nabsent = \"00:1F.4\"\n", "'pci.absent': expected an array of bus 0 functions"},
        {"[ppis]\nvariable = 0\n", "'ppis.variable': expected true or false"},
        {"[pch]\npm_timer_stuck = \"yes\"\n", "'pch.pm_timer_stuck': expected true or false"},
        {"[cpu]\nrdrand_stuck = 1\n", "'cpu.rdrand_stuck': expected true or false"},
    };
    for (const auto& [toml, expected] : cases) {
        const std::string message = ErrorOf("faults.toml", toml);
        EXPECT_NE(message.find(expected), std::string::npos)
            << toml << ": \"" << message << "\" lacks \"" << expected << "\"";
    }
}

} // namespace
} // namespace vboard
