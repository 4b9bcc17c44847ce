// The scenario keys of the PCH policy's hardware and the external tuning PPI: [pch] lan_strap,
// spi_0x60, pwrm_0x644 and [ppis] external_tuning.
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>

namespace vboard {
namespace {

// The name "policy.toml" has to match the one that the expected messages begin with.
Scenario Parse(const std::string& toml) {
    return ParseAs("policy.toml", toml);
}

// 0xFFFFFFFF is the highest value the register keys take, so it also checks that the upper end of
// the range is included.
TEST(ScenarioPolicyKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = Parse(R"(
[pch]
lan_strap = 0x30000000
spi_0x60 = 0x7FFF
pwrm_0x644 = 0xFFFFFFFF
[ppis]
external_tuning = true
)");
    EXPECT_EQ(scenario.pch.lanStrap, 0x30000000u);
    EXPECT_EQ(scenario.pch.spi0x60, 0x7FFFu);
    EXPECT_EQ(scenario.pch.pwrm0x644, 0xFFFFFFFFu);
    EXPECT_TRUE(scenario.externalTuningPpi);
}

// The strap is pinned to its exact value, but the other two only to what matters here: spi_0x60
// must not be 0x7FFF and bit 0 of pwrm_0x644 must be clear. Their remaining bits can change
// without breaking this test.
TEST(ScenarioPolicyKeys, DefaultsGiveALanThatIsPresent) {
    const Scenario scenario = Parse("");
    EXPECT_EQ(scenario.pch.lanStrap, 0x80000000u);
    EXPECT_NE(scenario.pch.spi0x60, 0x7FFFu);
    EXPECT_EQ(scenario.pch.pwrm0x644 & 1, 0u);
    EXPECT_FALSE(scenario.externalTuningPpi);
}

struct BadValue {
    const char* toml;
    const char* message;
};

// 0x100000000 is one past the 32-bit range and is echoed in decimal, 4294967296.
const BadValue BAD_VALUES[] = {
    {"[pch]\nlan_strap = 0x100000000",
     "policy.toml:2: key 'pch.lan_strap': expected an integer 0..0xFFFFFFFF (sideband port 0xCF "
     "offset 0x200), got 4294967296 (out of range)"},
    {"[pch]\nspi_0x60 = -1", "policy.toml:2: key 'pch.spi_0x60': expected an integer "
                             "0..0xFFFFFFFF (SPI controller register 0x60), got -1 (out of range)"},
    {"[pch]\npwrm_0x644 = true", "policy.toml:2: key 'pch.pwrm_0x644': expected an integer "
                                 "0..0xFFFFFFFF (PWRM + 0x644), got true"},
    {"[ppis]\nexternal_tuning = 1",
     "policy.toml:2: key 'ppis.external_tuning': expected true or false, got 1"},
};

TEST(ScenarioPolicyKeys, BadValuesNameTheKeyAndWhatItTakes) {
    for (const BadValue& bad : BAD_VALUES) {
        EXPECT_EQ(ErrorOf("policy.toml", bad.toml), bad.message);
    }
    // Only the start is compared, since the list after "expected one of:" changes whenever a key
    // is added to [ppis].
    EXPECT_EQ(ErrorOf("policy.toml", "[ppis]\nexternal_tunings = true")
                  .rfind("policy.toml:2: unknown key 'ppis.external_tunings'; expected one of:", 0),
              0u);
}

} // namespace
} // namespace vboard
