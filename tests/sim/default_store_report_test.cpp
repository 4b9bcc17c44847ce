// The report's default variable store: the profile the board's record and OsProfile select, the
// store HOB and its variables, the normal-format copy, in JSON and text.
#include "DefaultStoreJson.h"
#include "DefaultStoreText.h"
#include "Reports.h"
#include "SampleBoot.h"

#include "scenario/ScenarioToml.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace sim {
namespace {

using json = nlohmann::ordered_json;

using vboard::BootRecord;

// Boots a scenario file by its name alone; the slash is added here, so the directory needs none at
// its end.
BootRecord BootOnHost(const std::string& file) {
    return HostBoot(vboard::LoadScenarioToml(std::string(BOARDINIT_SCENARIO_DIR) + "/" + file, {}));
}

TEST(DefaultStoreReport, RecoveryBootShowsTheStoreAndItsNormalFormatCopy) {
    const BootRecord boot = BootOnHost("recovery-defaults.toml");
    const json store = DefaultStoreJson(boot);
    EXPECT_EQ(store["profile_id"], 0x57);
    // Stops the test before get<std::string>(), which throws on a null. Only the first 16 bytes of
    // the store are compared below.
    ASSERT_TRUE(store["hob"].is_string());
    EXPECT_TRUE(store["hob"].get<std::string>().starts_with("782cf3aa7b949a43a1802e144ec37792"));
    // Objects of ordered_json compare in member order, so the members must stand in the order the
    // report writes them. State 0x3C is 0x3F with the two lowest bits cleared, which marks a
    // deleted variable.
    const json variables = json::array({{{"name", "PciePwrMgmt"},
                                         {"guid", "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"},
                                         {"state", 0x3F},
                                         {"attributes", 7},
                                         {"data", "00"}},
                                        {{"name", "OldSetting"},
                                         {"guid", "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"},
                                         {"state", 0x3C},
                                         {"attributes", 7},
                                         {"data", "0000"}}});
    EXPECT_EQ(store["variables"], variables);
    // The deleted variable is listed in the store but is not carried into the copy.
    EXPECT_EQ(store["converted"], json::array({variables[0]}));

    std::ostringstream text;
    DefaultStoreSection(text, boot);
    EXPECT_NE(text.str().find("profile             0x0057"), std::string::npos) << text.str();
    // The line break pins the singular "variable" for a count of one.
    EXPECT_NE(text.str().find("normal-format copy  88 bytes, 1 variable\n"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("\"OldSetting\""), std::string::npos);
}

// Without a store the HOB and the copy are null, but the variables are an empty array, so a reader
// can still loop over them.
TEST(DefaultStoreReport, AFullConfigurationBootHasNoStore) {
    const json store = DefaultStoreJson(BootOnHost("clean-state.toml"));
    EXPECT_EQ(store["hob"], nullptr);
    EXPECT_EQ(store["variables"], json::array());
    EXPECT_EQ(store["converted"], nullptr);
}

TEST(DefaultStoreReport, TheProfileOfBoard20ComesFromOsProfileReadAsTwoBytes) {
    struct Case {
        std::optional<std::vector<uint8_t>> osProfile;
        uint16_t profile;
    };
    // A single byte is accepted as the low half of the value, so {3} counts as 3. An absent value,
    // one with no profile of its own such as 4, and one over two bytes each leave the board's own
    // 0x20.
    const Case cases[] = {{std::nullopt, 0x20},
                          {std::vector<uint8_t>{3}, 0x72},
                          {std::vector<uint8_t>{1, 0}, 0x70},
                          {std::vector<uint8_t>{4, 0}, 0x20},
                          {std::vector<uint8_t>{2, 0, 0}, 0x20}}; // too long to be read
    for (const Case& c : cases) {
        BootRecord boot;
        boot.hobs.push_back(
            GuidHob(0x1000, PLATFORM_INFO_HOB_GUID, {1, 0, 0x20, 0, 0, 0, 0, 0, 0, 0}));
        boot.osProfile = c.osProfile;
        EXPECT_EQ(DefaultStoreJson(boot)["profile_id"], c.profile);
    }
    // With no platform record there is no board to start from, and the profile is null instead of
    // 0.
    EXPECT_EQ(DefaultStoreJson(BootRecord{})["profile_id"], nullptr);
}

// Another module's record too short for the whole 10 bytes is passed over, as the module does:
// the profile is the board of the first whole record.
TEST(DefaultStoreReport, TheProfileComesFromTheFirstWholePlatformRecord) {
    BootRecord boot;
    // Eight data bytes make 24 + 8 = 32, already a multiple of 8, so GuidHob adds no padding and
    // the record stays short of 10. Nine bytes would be padded to 16 and pass as whole.
    boot.hobs.push_back(GuidHob(0x1000, PLATFORM_INFO_HOB_GUID, {1, 0, 0x20, 0, 0, 0, 0, 0}));
    boot.hobs.push_back(GuidHob(0x1020, PLATFORM_INFO_HOB_GUID, {1, 1, 0x57, 0, 0, 0, 0, 1, 2, 0}));
    EXPECT_EQ(DefaultStoreJson(boot)["profile_id"], 0x57);
}

} // namespace
} // namespace sim
