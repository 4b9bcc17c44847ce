// Whole boots of the module on both backends: the real XIP image in the emulator, at each of its
// two flash addresses, against the host build. Every scenario must give the same observable
// boot: the same trace, record for record, and the same report once addresses are normalised.
#include "ExampleScenarios.h"
#include "scenario/SameBoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

namespace vboard {
namespace {

class WholeBootOnBothBackends : public ::testing::TestWithParam<std::tuple<std::string, uint32_t>> {
};

TEST_P(WholeBootOnBothBackends, ImageBootsAsTheHostBuildDoes) {
    const auto& [name, base] = GetParam();
    for (const Scenario& scenario : ExampleScenarios()) {
        if (scenario.name != name) {
            continue;
        }
        const Booted image = BootOnImage(scenario, base);
        const Booted host = BootOnHost(scenario);
        ExpectSameBoot(image, host);
        return;
    }
    FAIL() << "no scenario " << name;
}

std::vector<std::string> ScenarioNames() {
    std::vector<std::string> names;
    for (const Scenario& scenario : ExampleScenarios()) {
        names.push_back(scenario.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WholeBootOnBothBackends,
                         ::testing::Combine(::testing::ValuesIn(ScenarioNames()),
                                            ::testing::ValuesIn(MODULE_XIP_BASES)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param);
                             std::ranges::replace(name, '-', '_');
                             char base[10];
                             std::snprintf(base, sizeof base, "_%08X", std::get<1>(info.param));
                             return name + base;
                         });

// The boot's own measures: a default boot runs a bounded number of instructions and keeps its
// stack well inside cache-as-RAM.
TEST(WholeBootOnImage, DefaultBootStaysWithinItsStack) {
    Board board(DefaultScenario());
    const auto guest = MakeModuleImageGuest(board.bus(), MODULE_IMAGE_DIR);
    const BootRecord record = board.Boot(*guest);
    EXPECT_TRUE(record.defects.empty());
    const GuestStats stats = guest->Stats();
    EXPECT_GT(*stats.instructions, 0u);
    EXPECT_GT(*stats.stackPeakBytes, 0u);
    EXPECT_LT(*stats.stackPeakBytes, 0x10000u);
}

TEST(WholeBootOnImage, NamesTheEntryPointAsTheHostBackendDoes) {
    Board board(DefaultScenario());
    const auto image = MakeModuleImageGuest(board.bus(), MODULE_IMAGE_DIR);
    const auto host = MakeHostGuest();
    EXPECT_EQ(image->ModuleFunctionAt(image->ModuleEntryPoint()), "BoardInitPeiEntryPoint");
    EXPECT_EQ(image->ModuleFunctionAt(image->ModuleEntryPoint()),
              host->ModuleFunctionAt(host->ModuleEntryPoint()));
}

} // namespace
} // namespace vboard
