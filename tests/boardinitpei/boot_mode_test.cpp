// Boot-mode ranking and the BootState read, called directly.
#include "PoweredBoard.h"
#include "bootmode/BootMode.h"
#include "devices/BoardModels.h"
#include "pch/PchResources.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs UpdateBootMode over a table of mode pairs, then reads a planted BootState variable back
// through IsBootStateClean. Each row holds the starting mode, the candidate, and the status and
// mode expected afterwards. The BootState tests power a fresh board per case, so no variable or
// PPI carries over.
struct RankCase {
    BootMode mode;
    BootMode candidate;
    StatusCode status;
    BootMode result;
};

// The first two rows swap the same pair, so the higher rank must win from either side. An unranked
// mode gives STATUS_NOT_FOUND whether it is the current mode or the candidate, and the current
// mode then stays.
constexpr RankCase RANK_CASES[] = {
    {BOOT_WITH_FULL_CONFIGURATION, BOOT_ON_FLASH_UPDATE, STATUS_SUCCESS, BOOT_ON_FLASH_UPDATE},
    {BOOT_ON_FLASH_UPDATE, BOOT_WITH_FULL_CONFIGURATION, STATUS_SUCCESS, BOOT_ON_FLASH_UPDATE},
    {BOOT_ON_S3_RESUME, BOOT_ON_S3_RESUME, STATUS_SUCCESS, BOOT_ON_S3_RESUME},
    {BOOT_ON_S5_RESUME, BOOT_WITH_FULL_CONFIGURATION, STATUS_SUCCESS, BOOT_WITH_FULL_CONFIGURATION},
    {0x80, BOOT_ON_S5_RESUME, STATUS_SUCCESS, BOOT_ON_S5_RESUME},
    {BOOT_IN_RECOVERY_MODE, BOOT_WITH_DEFAULT_SETTINGS, STATUS_SUCCESS, BOOT_IN_RECOVERY_MODE},
    {BOOT_WITH_MFG_MODE_SETTINGS, BOOT_ON_FLASH_UPDATE, STATUS_NOT_FOUND,
     BOOT_WITH_MFG_MODE_SETTINGS},
    {BOOT_WITH_FULL_CONFIGURATION, BOOT_WITH_MFG_MODE_SETTINGS, STATUS_NOT_FOUND,
     BOOT_WITH_FULL_CONFIGURATION},
    {BOOT_WITH_FULL_CONFIGURATION, 0x21, STATUS_NOT_FOUND, BOOT_WITH_FULL_CONFIGURATION},
};

TEST(UpdateBootMode, TheHigherRankedModeWinsAndUnrankedModesAreNotFound) {
    for (const RankCase& c : RANK_CASES) {
        BootMode mode = c.mode;
        EXPECT_EQ(UpdateBootMode(&mode, c.candidate), c.status)
            << std::hex << c.mode << " " << c.candidate;
        EXPECT_EQ(mode, c.result) << std::hex << c.mode << " " << c.candidate;
    }
}

struct BootStateCase {
    const char* what;
    std::vector<uint8_t> data;
    bool clean;
};

TEST(IsBootStateClean, OnlyASingleZeroByteIsClean) {
    // The two-byte row holds only zeros, so its length alone makes it not clean.
    const BootStateCase cases[] = {
        {"zero", {0}, true},
        {"one", {1}, false},
        {"too long for the 1-byte read", {0, 0}, false},
        {"empty", {}, false},
    };
    for (const BootStateCase& c : cases) {
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.variables.push_back({u"BootState", BOOT_STATE_VARIABLE_GUID, 7, c.data});
        PoweredBoard powered(scenario);
        // Needed before the read: without this PPI the answer is false whatever the variable
        // holds, and the "zero" row would fail.
        powered.session->modules().InstallVariablePpi();
        (void)SetTcoBase(); // only places the TCO block; its status is not under test
        EXPECT_EQ(IsBootStateClean(), c.clean) << c.what;
    }
}

TEST(IsBootStateClean, WithoutTheVariablePpiTheStateIsNotClean) {
    PoweredBoard powered;
    EXPECT_FALSE(IsBootStateClean());
}

} // namespace
