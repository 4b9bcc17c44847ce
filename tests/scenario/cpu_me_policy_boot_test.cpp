// Whole boots through the CPU and ME policies: the records installed as CpuPolicyPpi (with the
// safer-mode block it points to) and MePolicyPpi, the SGX decision's MSR reads and reset requests,
// and the ME constant HOB, on both backends.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "pi/Guids.h"
#include "scenario/ScenarioToml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The parameter is the backend's name. On "image", BootScenario also boots the host build and
// reports differences, so these tests compare the backends besides checking their own values.
class CpuMePolicyBoot : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, CpuMePolicyBoot, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

bool Same(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

// Gives a copy of the first recorded data for this GUID. Nothing means that no data was recorded
// for it, which the failed-allocation test tells apart from a policy with unexpected contents.
std::optional<std::vector<uint8_t>> PolicyBytes(const vboard::BootRecord& record,
                                                const Guid& guid) {
    for (const auto& ppi : record.ppiData) {
        if (Same(ppi.guid, guid)) {
            return ppi.data;
        }
    }
    return std::nullopt;
}

// memcpy allows any alignment. There is no bounds check: offset + 4 must not pass the end, so 32
// is the last offset that fits a 36-byte CPU policy.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// CpuPolicy with its two pool addresses (SmxBlock at 12, CpuExtension at 28) as pool offsets, so
// that boots on both backends compare byte for byte.
std::vector<uint8_t> PoolRelative(std::vector<uint8_t> bytes, uint32_t poolBase) {
    // With the pool at 0x1000, an address of 0x1040 becomes 0x40. A null address stays 0, since
    // subtracting the base would wrap it to a value that depends on where the pool lies. The
    // vector is taken by value, so the caller's bytes are unchanged.
    for (const size_t offset : {12u, 28u}) {
        const uint32_t address = Word(bytes, offset);
        const uint32_t relative = address == 0 ? 0 : address - poolBase;
        std::memcpy(bytes.data() + offset, &relative, sizeof(relative));
    }
    return bytes;
}

vboard::Scenario FromToml(const std::string& file) {
    return vboard::LoadScenarioToml(std::string(SCENARIO_DIR) + "/" + file,
                                    vboard::DefaultScenario());
}

// For an MSR access the register index takes the place of the address. The value is left open, so
// the pattern matches whatever the read returned.
Access MsrRead(uint32_t index) {
    return {vboard::AccessKind::Msr, vboard::AccessDir::Read, 64, index, {}};
}

TEST_P(CpuMePolicyBoot, TheDefaultBoardInstallsBothPoliciesWithSgxOff) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    const auto cpu = PolicyBytes(boot.record, CPU_POLICY_PPI_GUID);
    ASSERT_TRUE(cpu.has_value());
    // Checked first because the comparison and the Word calls below read up to byte 35.
    ASSERT_EQ(cpu->size(), 36u);
    // Revision 12; option 4 (the desktop signature); SGX off, so no PRMRR (1 MB is not among
    // the supported 32, 64 and 128 MB); no safer-mode block (GETSEC reports no chipset).
    const std::vector<uint8_t> expected = {12, 0, 0, 0, 0x10, 0, 0, 0,    0, 0,
                                           0,  0, 0, 0, 0,    0, 0, 0x40, 0, 0x18};
    // Compares the first 20 bytes only, as far as `expected` goes. The extension's address at 28
    // depends on the pool, so it is only checked for not being null.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cpu->begin()));
    EXPECT_NE(Word(*cpu, 28), 0u); // CpuExtension
    EXPECT_EQ(Word(*cpu, 32), 0u);
    // Agrees with the zero word at offset 12 above: without a safer-mode block there is no linked
    // data to record.
    EXPECT_TRUE(boot.record.linkedData.empty());

    EXPECT_EQ(PolicyBytes(boot.record, ME_POLICY_PPI_GUID),
              (std::vector<uint8_t>{2, 0x15, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(boot.record.resetsRequested.empty());

    const auto found = FindInOrder(boot.trace, {MsrRead(0x3A), MsrRead(0xFE), MsrRead(0x1FB)});
    for (const auto& at : found) {
        EXPECT_TRUE(at.has_value());
    }
}

TEST_P(CpuMePolicyBoot, TheCpuPolicyIsInstalledBetweenThePchAndCompactPolicies) {
    const ScenarioBoot boot = BootScenario(GetParam(), vboard::DefaultScenario());
    // Other PPIs are skipped and may stand between these four. A policy listed twice would appear
    // twice here and fail the comparison.
    std::vector<std::string> order;
    for (const auto& ppi : boot.record.ppis) {
        if (Same(ppi.guid, PCH_POLICY_PPI_GUID)) {
            order.push_back("pch");
        } else if (Same(ppi.guid, CPU_POLICY_PPI_GUID)) {
            order.push_back("cpu");
        } else if (Same(ppi.guid, COMPACT_POLICY_PPI_GUID)) {
            order.push_back("compact");
        } else if (Same(ppi.guid, ME_POLICY_PPI_GUID)) {
            order.push_back("me");
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"pch", "cpu", "compact", "me"}));
}

// The reset is requested but does not end the boot: one request is recorded, no reset takes place,
// and the main sequence still succeeds with SGX enabled in the policy.
TEST_P(CpuMePolicyBoot, ALockedFeatureControlAgainstTheSetUpAsksForOneResetAndGoesOn) {
    const vboard::Scenario scenario = FromToml("sgx-locked.toml");
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    ASSERT_EQ(boot.record.resetsRequested.size(), 1u);
    EXPECT_EQ(boot.record.resetsRequested[0].type, 4u);
    // Asked for by the SGX decision, inside the main sequence, once it read feature control.
    const auto& main = boot.record.notifications;
    // The main sequence is found by the GUID that notified it; its start and end times then
    // bracket the request.
    const auto sequence = std::find_if(main.begin(), main.end(), [](const auto& notification) {
        return Same(notification.guid, READ_ONLY_VARIABLE2_PPI_GUID);
    });
    ASSERT_NE(sequence, main.end());
    // The end time is optional, so it must be present before it is dereferenced below.
    ASSERT_TRUE(sequence->time.endNs);
    const uint64_t requestedNs = boot.record.resetsRequested[0].timeNs;
    EXPECT_GT(requestedNs, sequence->time.startNs);
    EXPECT_LT(requestedNs, *sequence->time.endNs);
    const auto featureControl = FindInOrder(boot.trace, {MsrRead(0x3A)});
    ASSERT_TRUE(featureControl[0].has_value());
    // Being inside the sequence is not enough; the request must also come later than the first
    // read of feature control.
    EXPECT_GT(requestedNs, boot.trace[*featureControl[0]].timeNs);
    EXPECT_FALSE(boot.record.reset.has_value());
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);

    const auto cpu = PolicyBytes(boot.record, CPU_POLICY_PPI_GUID);
    ASSERT_TRUE(cpu.has_value());
    // 0x10 is what the default board has with SGX off; enabling SGX adds 0x20.
    EXPECT_EQ(Word(*cpu, 4), 0x30u);       // option 4 and SGX enabled
    EXPECT_EQ(Word(*cpu, 8), 0x08000000u); // the default 128 MB PRMRR
    ASSERT_EQ(boot.record.linkedData.size(), 1u);
    const auto& smx = boot.record.linkedData[0];
    // Ties the recorded block to the policy: it must be the one that the pointer at offset 12
    // refers to.
    EXPECT_EQ(smx.address, Word(*cpu, 12));
    ASSERT_EQ(smx.data.size(), 84u);
    std::vector<uint8_t> expected(84, 0);
    // Words are little-endian, so byte 2 holds bits 16 to 23 of the first word: 0x05 there is
    // 0x50000. Byte 10 does the same for the word at offset 8.
    expected[2] = 0x05;  // 0x50000
    expected[10] = 0x0E; // 0xE0000
    EXPECT_EQ(smx.data, expected);

    // The decision reads feature control first, then the PRMRR support and sizes.
    const auto found = FindInOrder(boot.trace, {MsrRead(0x3A), MsrRead(0xFE), MsrRead(0x1FB)});
    for (const auto& at : found) {
        EXPECT_TRUE(at.has_value());
    }
}

// Only the request depends on the PPI: without it none is recorded, yet the option and PRMRR words
// are the same as in the test above.
TEST_P(CpuMePolicyBoot, WithoutTheResetPpiTheSameDecisionIsInstalled) {
    vboard::Scenario scenario = FromToml("sgx-locked.toml");
    scenario.resetRequestPpi = false;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_TRUE(boot.record.resetsRequested.empty());
    const auto cpu = PolicyBytes(boot.record, CPU_POLICY_PPI_GUID);
    ASSERT_TRUE(cpu.has_value());
    EXPECT_EQ(Word(*cpu, 4), 0x30u);
    EXPECT_EQ(Word(*cpu, 8), 0x08000000u);
}

TEST_P(CpuMePolicyBoot, TheMeVariablesFillTheMePolicyAndTheConstantHobIsBuilt) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    std::vector<uint8_t> options(42, 0);
    options[0] = options[9] = 1; // both gates open
    options[6] = options[2] = 1; // bits 0 and 4
    options[12] = 4;             // 1500
    options[13] = 2;             // 900
    std::vector<uint8_t> extension(26, 0);
    extension[8] = extension[10] = 1; // bits 3 and 5
    scenario.variables.push_back({u"MeOptions", BOARD_SETUP_VARIABLE_GUID, 7, options});
    scenario.variables.push_back(
        {u"MeBiosExtensionSetup", ME_BIOS_EXTENSION_SETUP_VARIABLE_GUID, 7, extension});
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    // Bits 0, 3, 4 and 5 make 1 + 8 + 16 + 32 = 0x39. The two 16-bit values follow with their low
    // byte first: 1500 is 0x05DC and 900 is 0x0384.
    EXPECT_EQ(PolicyBytes(boot.record, ME_POLICY_PPI_GUID),
              (std::vector<uint8_t>{2, 0x39, 0, 0, 0xDC, 0x05, 0x84, 0x03}));
    size_t hobs = 0;
    for (const auto& hob : boot.record.hobs) {
        if (hob.guid && Same(*hob.guid, ME_CONSTANT_HOB_GUID)) {
            ++hobs;
            // Must hold before 12 bytes are taken from the start of the data.
            ASSERT_GE(hob.data.size(), 12u);
            EXPECT_EQ(std::vector<uint8_t>(hob.data.begin(), hob.data.begin() + 12),
                      (std::vector<uint8_t>{0x45, 0, 0, 0, 0x31, 0, 0, 0, 0x32, 0, 0, 0}));
        }
    }
    // Without this count the loop would pass when no such HOB was built at all.
    EXPECT_EQ(hobs, 1u);
}

// Each pool allocation of the policy sequence failing in turn: a CPU policy whose update stopped
// at its extension is still installed with the defaults, never with a half-linked extension, and
// the ME policy after them is installed whatever failed before it.
TEST_P(CpuMePolicyBoot, EachFailedAllocationLeavesADefinedCpuPolicyAndTheMePolicyInstalled) {
    // These record that the loop really reached both unusual outcomes. If the allocations moved so
    // that neither was hit, the branches below would pass without having tested them.
    bool stoppedUpdateSeen = false;
    bool missingCpuPolicySeen = false;
    // Each value gets its own boot from a fresh default scenario, so exactly one failure setting
    // is in force at a time.
    for (uint32_t failing = 1; failing <= 12; ++failing) {
        SCOPED_TRACE(failing);
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.faults.failAllocation = failing;
        const ScenarioBoot boot = BootScenario(GetParam(), scenario);
        EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
        EXPECT_TRUE(boot.record.defects.empty());
        const auto cpu = PolicyBytes(boot.record, CPU_POLICY_PPI_GUID);
        if (!cpu) {
            // A null extension pointer marks the update that stopped early; 0x58 at offset 4 is
            // then the untouched default, where a finished update leaves 0x10 as on the default
            // board.
            missingCpuPolicySeen = true;
        } else if (Word(*cpu, 28) == 0) {
            stoppedUpdateSeen = true;
            EXPECT_EQ(Word(*cpu, 4), 0x58u); // the defaults: the update stopped before them
        } else {
            EXPECT_EQ(Word(*cpu, 4), 0x10u);
        }
        // The same bytes as on a boot without failures, required for every failing allocation.
        EXPECT_EQ(PolicyBytes(boot.record, ME_POLICY_PPI_GUID),
                  (std::vector<uint8_t>{2, 0x15, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_TRUE(stoppedUpdateSeen);
    EXPECT_TRUE(missingCpuPolicySeen);
}

// Boots both backends itself instead of through BootScenario, because it needs both records side
// by side. The SGX scenario is used since it also produces a safer-mode block to compare.
TEST(CpuMePolicyBackends, BothBackendsInstallTheSameRecordsOncePoolAddressesAreOffsets) {
    const vboard::Scenario scenario = FromToml("sgx-locked.toml");
    const Booted image = BootOnImage(scenario, vboard::MODULE_XIP_BASES[0]);
    const Booted host = BootOnHost(scenario);
    const auto imageCpu = PolicyBytes(image.record, CPU_POLICY_PPI_GUID);
    const auto hostCpu = PolicyBytes(host.record, CPU_POLICY_PPI_GUID);
    ASSERT_TRUE(imageCpu && hostCpu);
    // Each policy is reduced with the pool base of its own boot; using one base for both would
    // leave the distance between the pools in the result.
    EXPECT_EQ(PoolRelative(*imageCpu, image.record.poolBase),
              PoolRelative(*hostCpu, host.record.poolBase));
    EXPECT_EQ(PolicyBytes(image.record, ME_POLICY_PPI_GUID),
              PolicyBytes(host.record, ME_POLICY_PPI_GUID));
    ASSERT_EQ(image.record.linkedData.size(), 1u);
    ASSERT_EQ(host.record.linkedData.size(), 1u);
    EXPECT_EQ(image.record.linkedData[0].data, host.record.linkedData[0].data);
    // The block's contents were compared above; this checks that it also lies at the same offset
    // in each pool.
    EXPECT_EQ(image.record.linkedData[0].address - image.record.poolBase,
              host.record.linkedData[0].address - host.record.poolBase);
}

} // namespace
