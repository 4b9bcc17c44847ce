// Whole boots through the silicon policies: the policy PPIs in their place among the module's
// installs, the PCH policy as the board, the LAN hardware and the "PciePwrMgmt" variable make it,
// the external tuning PPI, and the records agreeing between the backends.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "pi/Guids.h"
#include "policy/PchPolicy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using vboard::Scenario;

class PolicyBoot : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, PolicyBoot, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

// Gives a copy of the first record under the GUID, or nothing when there is none, which lets a
// test tell an absent policy from one with wrong contents.
std::optional<std::vector<uint8_t>> RecordOf(const ScenarioBoot& boot, const Guid& guid) {
    for (const vboard::PpiDataRecord& record : boot.record.ppiData) {
        if (std::memcmp(&record.guid, &guid, sizeof(Guid)) == 0) {
            return record.data;
        }
    }
    return std::nullopt;
}

// Copies the bytes out because an offset need not suit the word's alignment. The offset is not
// checked: offset plus the word's size must lie within the record.
template <typename Word>
Word WordAt(const std::vector<uint8_t>& record, uint32_t offset) {
    Word word{};
    std::memcpy(&word, record.data() + offset, sizeof word);
    return word;
}

// The list is compared whole, so an extra, missing or moved install fails the test. PPIs that
// others installed are filtered out first.
TEST_P(PolicyBoot, ThePolicyPpisComeAfterTheBootModeAndBeforeTheResetPpi) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    std::vector<uint32_t> installs;
    for (const vboard::PpiRecord& ppi : boot.record.ppis) {
        if (ppi.installedByModule) {
            // The first 32 bits of each GUID are enough to tell these PPIs apart and keep a
            // failure message short.
            installs.push_back(ppi.guid.Data1);
        }
    }
    EXPECT_EQ(installs,
              (std::vector<uint32_t>{MASTER_BOOT_MODE_PPI_GUID.Data1, NON_S3_BOOT_PPI_GUID.Data1,
                                     SILICON_BASE_POLICY_PPI_GUID.Data1, PCH_POLICY_PPI_GUID.Data1,
                                     CPU_POLICY_PPI_GUID.Data1, COMPACT_POLICY_PPI_GUID.Data1,
                                     MEMORY_POLICY_PPI_GUID.Data1, ME_POLICY_PPI_GUID.Data1,
                                     RESET_PPI_GUID.Data1}));
    EXPECT_TRUE(boot.record.defects.empty());
    const auto compact = RecordOf(boot, COMPACT_POLICY_PPI_GUID);
    ASSERT_TRUE(compact);
    EXPECT_EQ(*compact, (std::vector<uint8_t>{2, 6, 0, 0}));
    const auto pch = RecordOf(boot, PCH_POLICY_PPI_GUID);
    ASSERT_TRUE(pch);
    // Fixes the record's size before any offset into it is read.
    ASSERT_EQ(pch->size(), sizeof(PchPolicy));
    EXPECT_EQ(WordAt<uint8_t>(*pch, 0), 18);
}

// What a product name leads to in two policy records: the base policy's flag word and two words of
// the PCH policy.
struct BoardCase {
    const char* what;
    std::string product;
    uint32_t pending;       // SiliconBasePolicy flag bit 0
    // The expectation is the field in place, not shifted down: 0x1800 is bits 11 and 12 of the
    // option word.
    uint32_t rootPort3Line; // bits 11-15 of root port 3's option word
    uint32_t lanOptions;
};

TEST_P(PolicyBoot, TheIdentifiedBoardChoosesTheBoardRows) {
    // The rows differ only in the product name. In the second, 0x287 is the first row's 0x07 with
    // bits 7 and 9 added for the LAN's clock-request line.
    const BoardCase cases[] = {
        // A detected board (0x57) has no clock-request row.
        {"detected board", "mini Pellun ULT", 0, 0, 0x07},
        // The default board 0x42 wires root port 3 to line 1 and the LAN to line 2.
        {"unknown name: the default board", "Pellun UL", 0, 0x1800, 0x287},
    };
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario scenario = vboard::DefaultScenario();
        scenario.fru.product = c.product;
        const ScenarioBoot boot = BootScenario(GetParam(), scenario);
        const auto base = RecordOf(boot, SILICON_BASE_POLICY_PPI_GUID);
        const auto pch = RecordOf(boot, PCH_POLICY_PPI_GUID);
        ASSERT_TRUE(base && pch);
        EXPECT_EQ(WordAt<uint32_t>(*base, 16), c.pending);
        // Root port entries are 100 bytes each from offset 0x18, so port 3's option word is at 24
        // + 300 = 324. The mask drops the option bits that are not about the clock request.
        EXPECT_EQ(WordAt<uint32_t>(*pch, 0x18 + 100 * 3) & 0xF800, c.rootPort3Line);
        EXPECT_EQ(WordAt<uint32_t>(*pch, 0xABC), c.lanOptions);
    }
}

// Three hardware inputs, then the outcome and how far the detection got.
struct LanBootCase {
    const char* what;
    uint32_t pwrm0x644;
    uint32_t lanStrap;
    uint32_t spi0x60;
    uint32_t lanEnabled;
    // Also the expected number of reads of the controller's BAR, since the register's address
    // depends on it.
    size_t spiReads; // reads of the SPI controller's register 0x60
};

constexpr uint32_t PWRM_LAN_DISABLE = 0xFE000644;
constexpr uint32_t LAN_STRAP = 0xFDCF0200;
// A PCI Express configuration address: with the window at 0xE0000000, offset 0xFD010 is bus 0,
// device 31, function 5, register 0x10, which is BAR 0.
constexpr uint32_t SPI_BAR0 = 0xE00FD010;
constexpr uint32_t SPI_LAN_REGION = 0xFE010060;

// The three tests run in order and stop at the first that finds the LAN absent.
TEST_P(PolicyBoot, LanPresenceReadsThePmcTheStrapAndTheSpiRegionInOrder) {
    // Each absent row changes one input of the first row, so the result can be put down to that
    // test alone.
    const LanBootCase cases[] = {
        {"present", 0, 0x80000000, 0x00030003, 1, 1},
        {"disabled in the PMC", 1, 0x80000000, 0x00030003, 0, 0},
        {"no lane", 0, 0, 0x00030003, 0, 0},
        {"no LAN region", 0, 0x80000000, 0x00007FFF, 0, 1},
    };
    for (const LanBootCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario scenario = vboard::DefaultScenario();
        scenario.pch.pwrm0x644 = c.pwrm0x644;
        scenario.pch.lanStrap = c.lanStrap;
        scenario.pch.spi0x60 = c.spi0x60;
        const ScenarioBoot boot = BootScenario(GetParam(), scenario);
        const auto pch = RecordOf(boot, PCH_POLICY_PPI_GUID);
        ASSERT_TRUE(pch);
        EXPECT_EQ(WordAt<uint32_t>(*pch, 0xABC) & 1, c.lanEnabled);
        // The PMC is read in every case, since it is the first test.
        const auto found = FindInOrder(boot.trace, {MemRead(32, PWRM_LAN_DISABLE)});
        EXPECT_TRUE(found[0].has_value());
        // Exactly one read when the PMC leaves the LAN enabled and none otherwise. Together with
        // the SPI counts, the zeros after an earlier failure show the order of the tests.
        EXPECT_EQ(CountMatching(boot.trace, MemRead(32, LAN_STRAP)), c.pwrm0x644 == 0 ? 1u : 0u);
        EXPECT_EQ(CountMatching(boot.trace, MemRead(32, SPI_BAR0)), c.spiReads);
        EXPECT_EQ(CountMatching(boot.trace, MemRead(32, SPI_LAN_REGION)), c.spiReads);
    }
}

// The first pass has no variable added and shows the default, on. The second adds a one-byte
// variable holding zero.
TEST_P(PolicyBoot, PciePwrMgmtZeroTurnsLinkPowerManagementOff) {
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off);
        Scenario scenario = vboard::DefaultScenario();
        if (off) {
            // Attributes 7 are the UEFI bits for non-volatile, boot-service and runtime access.
            scenario.variables.push_back({u"PciePwrMgmt", BOARD_SETUP_VARIABLE_GUID, 7, {0}});
        }
        const ScenarioBoot boot = BootScenario(GetParam(), scenario);
        const auto pch = RecordOf(boot, PCH_POLICY_PPI_GUID);
        ASSERT_TRUE(pch);
        EXPECT_EQ(WordAt<uint32_t>(*pch, 0xB9C) & 1, off ? 0u : 1u);
        for (uint32_t port = 0; port < 20; ++port) {
            // Byte 0x10 of each root port entry; for port 19 that is offset 24 + 1900 + 16 = 1940.
            // All twenty ports must follow the variable, not only those the board uses.
            EXPECT_EQ(WordAt<uint8_t>(*pch, 0x18 + 100 * port + 0x10), off ? 0 : 4) << port;
        }
    }
}

TEST_P(PolicyBoot, AFailedPolicyAllocationLeavesTheOtherPoliciesAndTheBootGoesOn) {
    Scenario scenario = vboard::DefaultScenario();
    // The first allocation of the policies: the SiliconBasePolicy record.
    scenario.faults.failAllocation = 1;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_FALSE(RecordOf(boot, SILICON_BASE_POLICY_PPI_GUID).has_value());
    // The PCH policy is installed right after the failed one and the ME policy is the last of
    // them, so both being there shows that the sequence went on to its end.
    EXPECT_TRUE(RecordOf(boot, PCH_POLICY_PPI_GUID).has_value());
    EXPECT_TRUE(RecordOf(boot, ME_POLICY_PPI_GUID).has_value());
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
}

} // namespace
