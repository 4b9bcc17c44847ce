// InstallSiliconPolicies on a powered board: the six PPIs in their order, each under its own
// descriptor, SiliconBasePolicy and CompactPolicy byte for byte, and an allocation failing at
// each point of the sequence in turn.
#include "PolicyTestSupport.h"
#include "PoweredBoard.h"
#include "pi/PiPpi.h"
#include "policy/SiliconPolicies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const Guid POLICY_ORDER[] = {SILICON_BASE_POLICY_PPI_GUID, PCH_POLICY_PPI_GUID,
                             CPU_POLICY_PPI_GUID,          COMPACT_POLICY_PPI_GUID,
                             MEMORY_POLICY_PPI_GUID,       ME_POLICY_PPI_GUID};
const char* const POLICY_NAMES[] = {"SiliconBase", "Pch", "Cpu", "Compact", "Memory", "Me"};

struct Installed {
    StatusCode status = 0;
    std::vector<size_t> policies;                   // indexes into POLICY_ORDER, in install order
    std::map<size_t, std::vector<uint8_t>> records; // the records the board knows the size of
    std::vector<uint32_t> descriptorFlags;
    std::vector<uint32_t> descriptors;
};

std::optional<size_t> PolicyIndex(const Guid& guid) {
    for (size_t i = 0; i < std::size(POLICY_ORDER); ++i) {
        if (std::memcmp(&POLICY_ORDER[i], &guid, sizeof(Guid)) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

Installed Install(vboard::Scenario scenario) {
    PoweredBoard powered(std::move(scenario));
    powered.session->modules().InstallVariablePpi();
    Installed installed;
    installed.status = InstallSiliconPolicies();
    const vboard::BootRecord record = powered.session->Record();
    for (const vboard::PpiRecord& ppi : record.ppis) {
        const auto index = PolicyIndex(ppi.guid);
        if (ppi.installedByModule && index) {
            installed.policies.push_back(*index);
            installed.descriptors.push_back(ppi.descriptor);
            installed.descriptorFlags.push_back(powered.guest->Read<uint32_t>(ppi.descriptor));
        }
    }
    for (const vboard::PpiDataRecord& data : record.ppiData) {
        installed.records[*PolicyIndex(data.guid)] = data.data;
    }
    return installed;
}

TEST(InstallSiliconPolicies, SixPpisInOrderEachUnderItsOwnDescriptor) {
    const Installed installed = Install(WithBoard({}));
    EXPECT_EQ(installed.policies, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    for (const uint32_t flags : installed.descriptorFlags) {
        EXPECT_EQ(flags, 0x80000010u);
    }
    std::vector<uint32_t> distinct = installed.descriptors;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(installed.records.at(3), (std::vector<uint8_t>{0x02, 0x06, 0x00, 0x00}));
}

TEST(InstallSiliconPolicies, SiliconBasePolicyCopiesOnlyBit0OfBoardIdPending) {
    struct Case {
        const char* what;
        std::optional<uint8_t> pending; // none: no PlatformInfo HOB
        uint8_t flag;
    };
    const Case cases[] = {
        {"no PlatformInfo", std::nullopt, 0}, {"identified", 0, 0},      {"pending", 1, 1},
        {"only bit 0 is copied", 0xFE, 0},    {"all bits set", 0xFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Installed installed = Install(c.pending ? WithBoard({.boardIdPending = *c.pending})
                                                      : vboard::DefaultScenario());
        const std::vector<uint8_t> expected = {0x02, 0x02, 0x0A,   0x00, 0x00, 0x00, 0x60,
                                               0xFE, 0x00, 0x00,   0x20, 0x00, 0x00, 0xD0,
                                               0x10, 0x00, c.flag, 0x00, 0x00, 0x00};
        EXPECT_EQ(installed.records.at(0), expected);
    }
}

// Every AllocatePool call of the sequence fails in turn: the PPI whose record or descriptor it
// was is missing (a CPU update that cannot allocate still installs its record), every other one
// is installed in order with the record it has without the fault. The memory policy holds pool
// addresses, which move with a failed allocation, and is installed with fewer buffers when one of
// its own fails, so only its presence is checked here.
TEST(InstallSiliconPolicies, EachAllocationFailingInTurnStillInstallsTheRest) {
    const Installed baseline = Install(WithBoard({}));
    std::vector<bool> missedOnce(std::size(POLICY_ORDER), false);
    for (uint32_t failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        vboard::Scenario scenario = WithBoard({});
        scenario.faults.failAllocation = failing;
        const Installed installed = Install(scenario);
        EXPECT_TRUE(std::is_sorted(installed.policies.begin(), installed.policies.end()));
        EXPECT_GE(installed.policies.size(), std::size(POLICY_ORDER) - 1);
        for (size_t policy = 0; policy < std::size(POLICY_ORDER); ++policy) {
            const bool present = std::find(installed.policies.begin(), installed.policies.end(),
                                           policy) != installed.policies.end();
            missedOnce[policy] = missedOnce[policy] || !present;
            if (present && policy != 2 && policy != 4 && installed.records.count(policy) != 0) {
                EXPECT_EQ(installed.records.at(policy), baseline.records.at(policy))
                    << POLICY_NAMES[policy];
            }
        }
        const bool meMissing = installed.policies.empty() || installed.policies.back() != 5;
        if (meMissing) {
            EXPECT_EQ(installed.status, STATUS_SUCCESS);
        }
        if (installed.policies.size() == std::size(POLICY_ORDER) &&
            installed.records == baseline.records) {
            // Past the last allocation the sequence runs as without the fault.
            EXPECT_EQ(installed.status, baseline.status);
            break;
        }
        ASSERT_LT(failing, 64u) << "the sequence never ran without a failed allocation";
    }
    for (size_t policy = 0; policy < std::size(POLICY_ORDER); ++policy) {
        EXPECT_TRUE(missedOnce[policy]) << POLICY_NAMES[policy] << " never missed";
    }
}

} // namespace
