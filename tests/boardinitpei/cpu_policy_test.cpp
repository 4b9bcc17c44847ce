// CpuPolicy's creation, update and installation on a powered board, and the processor-signature
// helpers.
#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "pi/Guids.h"
#include "policy/CpuPolicy.h"
#include "policy/CpuSignature.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes a CpuPolicy through CreateCpuPolicy, UpdateCpuPolicy and InstallCpuPolicy on simulated
// boards, and checks the CPU signature helpers separately. The scenario sets the CPU features and
// signature and can make the nth allocation fail. That number counts from the start of the
// session, so it depends on how many allocations the earlier steps make. Create must come first,
// since the other two work on the policy it returns.
constexpr uint32_t PMC_CONFIG = 0xE0000000 + (31u << 15) + (2u << 12);

// The capabilities value is what GETSEC reports; bit 0 is the chipset bit the policy looks at.
vboard::Scenario WithSmx(bool smx, uint32_t capabilities) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.cpu.smx = smx;
    scenario.cpu.getsecCapabilities = capabilities;
    return scenario;
}

bool AllZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

TEST(CreateCpuPolicy, WritesTheDefaultsAndNothingElse) {
    PoweredBoard powered(WithSmx(true, 0));
    CpuPolicy* policy = nullptr;
    ASSERT_EQ(CreateCpuPolicy(&policy), STATUS_SUCCESS);
    ASSERT_NE(policy, nullptr);
    // The array is as large as CpuPolicy, and elements without a value are zero, so the comparison
    // covers the whole structure, pointers included. Fields are little-endian: offset 4 holds
    // options 0x58, and the last four listed bytes are the sizes 0x4000 and 0x1800.
    const uint8_t expected[sizeof(CpuPolicy)] = {12, 0, 0, 0, 0x58, 0, 0,    0,    0,    0,
                                                 0,  0, 0, 0, 0,    0, 0x00, 0x40, 0x00, 0x18};
    EXPECT_EQ(std::memcmp(policy, expected, sizeof(expected)), 0);
    EXPECT_EQ(powered.board.bus().Cr4(), 0u); // CR4.SMXE set only around GETSEC
}

struct SmxCase {
    const char* what;
    bool smx;
    uint32_t capabilities;
    bool block;
};

TEST(CreateCpuPolicy, TheSaferModeBlockNeedsSmxAndTheChipsetBit) {
    // 0x1FD and 0x1FC differ only in bit 0, so the first two rows isolate the chipset bit. The
    // third keeps that bit set and removes SMX.
    const SmxCase cases[] = {
        {"SMX and chipset", true, 0x1FD, true},
        {"SMX without chipset", true, 0x1FC, false},
        {"no SMX: GETSEC is never executed", false, 0x1FD, false},
    };
    for (const SmxCase& c : cases) {
        SCOPED_TRACE(c.what);
        PoweredBoard powered(WithSmx(c.smx, c.capabilities));
        CpuPolicy* policy = nullptr;
        ASSERT_EQ(CreateCpuPolicy(&policy), STATUS_SUCCESS);
        // An assertion rather than an expectation, because the block is dereferenced just below.
        ASSERT_EQ(policy->SmxBlock != nullptr, c.block);
        if (c.block) {
            EXPECT_EQ(policy->SmxBlock->SmxValue0, 0x50000u);
            EXPECT_EQ(policy->SmxBlock->SmxValue8, 0xE0000u);
            EXPECT_TRUE(AllZero(policy->SmxBlock->Reserved16, 68));
        }
        EXPECT_EQ(policy->CpuOptions, 0x58u);
        EXPECT_EQ(powered.board.bus().Cr4(), 0u);
    }
}

TEST(CreateCpuPolicy, AFailedAllocationStoresNothing) {
    // Allocation 1 is the policy and 2 the safer mode block. The second is only requested because
    // the scenario turns on both SMX and the chipset bit.
    for (const uint32_t failing : {1u, 2u}) {
        SCOPED_TRACE(failing);
        vboard::Scenario scenario = WithSmx(true, 1);
        scenario.faults.failAllocation = failing;
        PoweredBoard powered(scenario);
        // A marker address that is never dereferenced. It shows that the caller's pointer is left
        // alone even when the policy itself was allocated and only the block failed.
        auto* untouched = reinterpret_cast<CpuPolicy*>(0x1234);
        CpuPolicy* policy = untouched;
        EXPECT_EQ(CreateCpuPolicy(&policy), STATUS_OUT_OF_RESOURCES);
        EXPECT_EQ(policy, untouched);
    }
}

CpuPolicy* CreatedPolicy() {
    CpuPolicy* policy = nullptr;
    // ASSERT_EQ cannot be used here, since it returns without a value and this helper returns a
    // pointer.
    EXPECT_EQ(CreateCpuPolicy(&policy), STATUS_SUCCESS);
    return policy;
}

struct SignatureCase {
    uint32_t signature;
    uint32_t options; // with SGX off
};

TEST(UpdateCpuPolicy, OptionBit4FollowsTheSignatureAndTheOtherOptionsEndClear) {
    // Only 0x000906E9 ends with bit 4 clear. The last row differs from it in bit 28 alone and
    // still gets 0x10, so no part of the signature is masked off before the comparison.
    const SignatureCase cases[] = {
        {0x000906E9, 0x00},
        {0x000906EA, 0x10},
        {0x000506E3, 0x10},
        {0x100906E9, 0x10}, // the whole signature is compared
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.signature);
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.cpu.signature = c.signature;
        PoweredBoard powered(scenario);
        powered.session->modules().InstallVariablePpi();
        CpuPolicy* policy = CreatedPolicy();
        // The options go in as 0x58 | 0x05 = 0x5D, with bits 0, 2, 3, 4 and 6 set. The result is
        // 0x10 or 0, so bit 4 has to be cleared as well as set.
        policy->CpuOptions |= 0x05; // bits 0 and 2, as a consumer would never see them
        ASSERT_EQ(UpdateCpuPolicy(policy), STATUS_SUCCESS);
        EXPECT_EQ(policy->CpuOptions, c.options);
        EXPECT_EQ(policy->FirstSizeField, 0x4000);
        EXPECT_EQ(policy->SecondSizeField, 0x1800);
    }
}

TEST(UpdateCpuPolicy, LinksAZeroedExtensionAndClearsBit0OfTheSaferModeWord) {
    PoweredBoard powered(WithSmx(true, 1));
    powered.session->modules().InstallVariablePpi();
    CpuPolicy* policy = CreatedPolicy();
    ASSERT_NE(policy->SmxBlock, nullptr);
    // With all bits set beforehand, the expected 0xFFFFFFFE proves that bit 0 is cleared and the
    // other 31 are kept.
    policy->SmxBlock->SmxWord50 = 0xFFFFFFFF;
    ASSERT_EQ(UpdateCpuPolicy(policy), STATUS_SUCCESS);
    EXPECT_EQ(policy->SmxBlock->SmxWord50, 0xFFFFFFFEu);
    ASSERT_NE(policy->CpuExtension, nullptr);
    EXPECT_EQ(policy->CpuExtension->ExtensionValue0, 0u);
    ASSERT_NE(policy->CpuExtension->ExtensionData, nullptr);
    EXPECT_TRUE(AllZero(policy->CpuExtension->ExtensionData, sizeof(CpuExtensionData)));
}

TEST(UpdateCpuPolicy, AFailedExtensionAllocationStopsTheUpdateAtOnce) {
    // Allocations: the policy (1), then the extension (2) and its record (3).
    for (const uint32_t failing : {2u, 3u}) {
        SCOPED_TRACE(failing);
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.faults.failAllocation = failing;
        PoweredBoard powered(scenario);
        powered.session->modules().InstallVariablePpi();
        CpuPolicy* policy = CreatedPolicy();
        // Counted after the policy is created, so that only the update's own hardware accesses
        // would show.
        const uint64_t before = powered.AccessCount();
        EXPECT_EQ(UpdateCpuPolicy(policy), STATUS_OUT_OF_RESOURCES);
        // Also holds when only the record fails: an extension without its data is not linked into
        // the policy.
        EXPECT_EQ(policy->CpuExtension, nullptr);
        EXPECT_EQ(policy->CpuOptions, 0x58u);
        EXPECT_EQ(powered.AccessCount(), before); // no CPUID, MSR or PMC access
    }
}

// The flags are the 16-bit word at PMC offset 0xA4 before and after the update. Each expected
// write is a byte offset with its value.
struct PmcCase {
    const char* what;
    uint16_t flags;
    uint16_t after;
    std::vector<std::pair<uint32_t, uint8_t>> byteWrites;
};

TEST(UpdateCpuPolicy, AcknowledgesThePmcPowerFlagsByteByByte) {
    // Word bit 9 is bit 1 of byte 0xA5. In the last row 0x4302 splits into 0x02 at 0xA4, written
    // back as it is, and 0x43 at 0xA5, written as 0x41, which leaves 0x4102.
    const PmcCase cases[] = {
        {"nothing set", 0x0004, 0x0004, {}},
        {"power failure: byte 0xA4 written with bit 1", 0x0006, 0x0006, {{0xA4, 0x06}}},
        {"bit 14: byte 0xA5 loses bit 1 and keeps bit 6", 0x4200, 0x4000, {{0xA5, 0x40}}},
        {"both", 0x4302, 0x4102, {{0xA4, 0x02}, {0xA5, 0x41}}},
    };
    for (const PmcCase& c : cases) {
        SCOPED_TRACE(c.what);
        PoweredBoard powered;
        powered.session->modules().InstallVariablePpi();
        powered.board.models().pmc().Set(0xA4, 16, c.flags);
        CpuPolicy* policy = CreatedPolicy();
        const uint64_t start = powered.AccessCount();
        ASSERT_EQ(UpdateCpuPolicy(policy), STATUS_SUCCESS);
        std::vector<std::pair<uint32_t, uint8_t>> writes;
        for (const auto& access : powered.AccessesFrom(start)) {
            // Keeps only writes within the PMC function's 4 KB configuration page.
            if (access.kind == vboard::AccessKind::Mem && access.dir == vboard::AccessDir::Write &&
                access.address >= PMC_CONFIG && access.address < PMC_CONFIG + 0x1000) {
                // Width matters because a 16-bit write at 0xA4 would also reach the flags in 0xA5.
                EXPECT_EQ(access.width, 8u);
                writes.emplace_back(access.address - PMC_CONFIG,
                                    static_cast<uint8_t>(access.value));
            }
        }
        EXPECT_EQ(writes, c.byteWrites);
        EXPECT_EQ(powered.board.models().pmc().Get(0xA4, 16), c.after);
    }
}

TEST(InstallCpuPolicy, InstallsOneDescriptorOfItsOwn) {
    PoweredBoard powered;
    CpuPolicy* policy = CreatedPolicy();
    ASSERT_EQ(InstallCpuPolicy(policy), STATUS_SUCCESS);
    const auto& installed = powered.session->foundation().ppis().Installed();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(std::memcmp(&installed[0].guid, &CPU_POLICY_PPI_GUID, sizeof(Guid)), 0);
    EXPECT_TRUE(installed[0].installedByModule);
    // The PPI's interface is the policy itself, not a copy, so the policy must stay in place once
    // installed.
    EXPECT_EQ(installed[0].interface, reinterpret_cast<uintptr_t>(policy));
    const auto* descriptor = reinterpret_cast<const PpiDescriptor*>(installed[0].descriptor);
    // Bit 4 marks a PPI descriptor and bit 31 ends the descriptor list, so this single descriptor
    // forms a complete list.
    EXPECT_EQ(descriptor->Flags, 0x80000010u);
}

TEST(InstallCpuPolicy, WithoutADescriptorNothingIsInstalled) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    // The policy is the first allocation here, so the second is the descriptor.
    scenario.faults.failAllocation = 2;
    PoweredBoard powered(scenario);
    CpuPolicy* policy = CreatedPolicy();
    EXPECT_EQ(InstallCpuPolicy(policy), STATUS_OUT_OF_RESOURCES);
    EXPECT_TRUE(powered.session->foundation().ppis().Installed().empty());
}

struct SignatureSplit {
    uint32_t signature;
    uint32_t familyModel;
    uint32_t stepping;
};

TEST(CpuSignature, FamilyAndModelWithoutSteppingAndTheSteppingAlone) {
    // The last row sets bits on both sides of each field: 0xF00FF0FF keeps 0x000F00F0 as family
    // and model and 0xF as stepping.
    const SignatureSplit cases[] = {
        {0x000906E9, 0x000906E0, 9},
        {0x000506E3, 0x000506E0, 3},
        {0xF00FF0FF, 0x000F00F0, 0xF}, // bits 31..28 and 15..12 are not family or model
    };
    for (const SignatureSplit& c : cases) {
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.cpu.signature = c.signature;
        PoweredBoard powered(scenario);
        EXPECT_EQ(GetCpuFamilyModel(), c.familyModel) << std::hex << c.signature;
        EXPECT_EQ(GetCpuStepping(), c.stepping) << std::hex << c.signature;
    }
}

} // namespace
