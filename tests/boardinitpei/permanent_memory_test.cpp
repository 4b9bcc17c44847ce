// The permanent-memory callbacks called directly on a powered board: the memory policy's callback
// with and without the platform record, the memory policy and a memory-controller base; the
// discovery callback's HOBs when one HOB cannot be created, and its status.
#include "PoweredBoard.h"
#include "core/PeiServicesHelpers.h"
#include "devices/BoardModels.h"
#include "devices/MchScratchPad.h"
#include "memory/MemoryPolicy.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"
#include "policy/SiliconPolicies.h"
#include "postmem/PermanentMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

constexpr uint32_t S3_SIDEBAND_REGISTER = 0xFDAE0720;
constexpr uint32_t SCRATCH_PAD_OFFSET = 0x5D10;

// Without platformInfo this adds no platform record, which is how the cases make the callback's
// lookup fail. The board must be built from the returned scenario, as later changes to it are too
// late.
vboard::Scenario WithBootMode(BootMode mode, bool platformInfo) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.bootMode = mode;
    if (platformInfo) {
        scenario.hobs.push_back({PLATFORM_INFO_HOB_GUID, {1, 1, 0x57, 0, 0, 0, 0, 0, 0, 0}});
    }
    return scenario;
}

// Memory writes whose address ends in the scratch-pad's offset, wherever the window is.
std::vector<TraceRecord> ScratchPadWrites(const std::vector<TraceRecord>& accesses) {
    std::vector<TraceRecord> writes;
    std::copy_if(accesses.begin(), accesses.end(), std::back_inserter(writes),
                 [](const TraceRecord& r) {
                     // Comparing the low 16 bits finds the write at the default 0xFED15D10 and at
                     // the moved 0xFEB05D10, and would also catch a stray one at 0x5D10 if a base
                     // of 0 were used.
                     return r.kind == AccessKind::Mem && r.dir == AccessDir::Write &&
                            (r.address & 0xFFFF) == SCRATCH_PAD_OFFSET;
                 });
    return writes;
}

// An empty mchBase keeps the default, which differs from a base of 0: that value is really stored
// in the policy. An empty scratchPadAt means no scratch-pad write may happen.
struct ReadyCase {
    std::string name;
    BootMode mode;
    bool platformInfo;
    bool memoryPolicy;
    std::optional<uint32_t> mchBase; // replaces block 0's default base
    StatusCode status;
    bool sidebandWrite;
    std::optional<uint32_t> scratchPadAt; // address of the expected 8-bit write of 1
};

// A missing platform record gives STATUS_NOT_FOUND in both modes, but S3 resume still masks its
// register while the flash update skips its write. A missing memory policy or window base only
// suppresses the write and is not reported as an error.
const ReadyCase READY_CASES[] = {
    {"FullBootWritesNothing", BOOT_WITH_FULL_CONFIGURATION, true, true, std::nullopt,
     STATUS_SUCCESS, false, std::nullopt},
    {"S3MasksTheSidebandRegister", BOOT_ON_S3_RESUME, true, true, std::nullopt, STATUS_SUCCESS,
     true, std::nullopt},
    {"S3WithoutPlatformInfoStillMasks", BOOT_ON_S3_RESUME, false, true, std::nullopt,
     STATUS_NOT_FOUND, true, std::nullopt},
    {"FlashUpdateMarksTheScratchPad", BOOT_ON_FLASH_UPDATE, true, true, std::nullopt,
     STATUS_SUCCESS, false, 0xFED15D10},
    {"FlashUpdateAtAMovedWindow", BOOT_ON_FLASH_UPDATE, true, true, 0xFEB00000, STATUS_SUCCESS,
     false, 0xFEB05D10},
    {"FlashUpdateWithoutPlatformInfoWritesNothing", BOOT_ON_FLASH_UPDATE, false, true, std::nullopt,
     STATUS_NOT_FOUND, false, std::nullopt},
    {"FlashUpdateWithoutMemoryPolicyWritesNothing", BOOT_ON_FLASH_UPDATE, true, false, std::nullopt,
     STATUS_SUCCESS, false, std::nullopt},
    // A base of 0 is no window: the write would land at 0x5D10 in memory.
    {"FlashUpdateWithoutAWindowBaseWritesNothing", BOOT_ON_FLASH_UPDATE, true, true, 0,
     STATUS_SUCCESS, false, std::nullopt},
};

class MemoryPolicyReady : public testing::TestWithParam<ReadyCase> {};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MemoryPolicyReady, testing::ValuesIn(READY_CASES),
                         [](const auto& info) { return info.param.name; });

TEST_P(MemoryPolicyReady, MakesTheBootModesWrites) {
    const ReadyCase& c = GetParam();
    PoweredBoard powered(WithBootMode(c.mode, c.platformInfo));
    // When this is skipped the test installs no silicon policies at all, so the callback has no
    // memory policy to find.
    if (c.memoryPolicy) {
        powered.session->modules().InstallVariablePpi();
        ASSERT_EQ(InstallSiliconPolicies(), STATUS_SUCCESS);
        void* ppi = nullptr;
        ASSERT_EQ(PeiLocatePpi(&MEMORY_POLICY_PPI_GUID, &ppi), STATUS_SUCCESS);
        void* block = nullptr;
        ASSERT_EQ(GetConfigBlock(static_cast<MemoryPolicy*>(ppi), 0, &block), STATUS_SUCCESS);
        if (c.mchBase) {
            // The block is changed in place through the pointer the policy handed out, and before
            // the callback runs. The moved-window case depends on the callback seeing this change.
            static_cast<MemoryConfigBlock0*>(block)->MchBase = *c.mchBase;
        }
    }
    // Taken after the policies are installed, so accesses made while installing them are not
    // counted.
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(MemoryPolicyReadyCallback(GetPeiServices(), nullptr, nullptr), c.status);
    const auto accesses = powered.AccessesFrom(start);

    const auto sideband = std::count_if(accesses.begin(), accesses.end(), [](const auto& r) {
        return r.kind == AccessKind::Mem && r.address == S3_SIDEBAND_REGISTER;
    });
    // The count takes reads and writes alike: masking reads the register and writes it back, which
    // makes two accesses to the address.
    EXPECT_EQ(sideband, c.sidebandWrite ? 2 : 0);
    const auto writes = ScratchPadWrites(accesses);
    if (!c.scratchPadAt) {
        EXPECT_TRUE(writes.empty());
        return;
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, *c.scratchPadAt);
    EXPECT_EQ(writes[0].width, 8);
    EXPECT_EQ(writes[0].value, 1u);
    // The model is consulted only for the default window; a moved one is judged by the trace
    // alone. Reading 64 bits and getting 1 also shows that the 8-bit write left the neighbouring
    // bytes at 0.
    if (*c.scratchPadAt == 0xFED15D10) {
        EXPECT_EQ(powered.board.models().hostBridge().mch().Get(vboard::MCH_SCRATCH_PAD, 64), 1u);
    }
}

// The HOBs the discovery callback built, in list order.
std::vector<vboard::HobRecord> ModuleHobs(PoweredBoard& powered, size_t before) {
    // Kept in one local so that both iterators below come from the same container. The HOBs that
    // were there before the callback are skipped by count, so the caller must take that count
    // before calling it.
    const auto hobs = powered.session->Record().hobs;
    return {hobs.begin() + static_cast<std::ptrdiff_t>(before), hobs.end()};
}

// The call number starts at 1, and 0 means that no call fails.
struct FailedHobCase {
    std::string name;
    uint32_t failCreate;         // the CreateHob call that fails, counted from the callback's
    std::vector<uint16_t> types; // the HOB types the callback leaves
};

// CPU, then resource descriptor and allocation for each of the seven ranges and the flash.
std::vector<uint16_t> AllTypes() {
    std::vector<uint16_t> types = {HOB_TYPE_CPU};
    // Eight pairs after the CPU HOB make 17 entries, created in this order, so entry i belongs to
    // CreateHob call i + 1.
    for (int range = 0; range < 8; ++range) {
        types.push_back(HOB_TYPE_RESOURCE_DESCRIPTOR);
        types.push_back(HOB_TYPE_MEMORY_ALLOCATION);
    }
    return types;
}

// Takes a position counted from 0, one less than the number of the failing call: call 17 loses
// entry 16, the last one.
std::vector<uint16_t> Without(size_t index) {
    std::vector<uint16_t> types = AllTypes();
    types.erase(types.begin() + static_cast<std::ptrdiff_t>(index));
    return types;
}

const FailedHobCase FAILED_HOBS[] = {
    {"None", 0, AllTypes()},
    {"TheCpuHob", 1, Without(0)},
    {"TheFirstResourceDescriptor", 2, Without(1)},
    {"TheFlashWindowsAllocation", 17, Without(16)},
};

class MemoryDiscoveredHobs : public testing::TestWithParam<FailedHobCase> {};

INSTANTIATE_TEST_SUITE_P(Failing, MemoryDiscoveredHobs, testing::ValuesIn(FAILED_HOBS),
                         [](const auto& info) { return info.param.name; });

TEST_P(MemoryDiscoveredHobs, AHobThatCannotBeCreatedIsLostAlone) {
    const FailedHobCase& c = GetParam();
    vboard::Scenario scenario = vboard::DefaultScenario();
    if (c.failCreate != 0) {
        scenario.faults.failCreateHob = c.failCreate;
    }
    PoweredBoard powered(scenario);
    const size_t before = powered.session->Record().hobs.size();
    // Success is expected in the failing cases too: a lost HOB is not reported through the status.
    EXPECT_EQ(MemoryDiscoveredCallback(GetPeiServices(), nullptr, nullptr), STATUS_SUCCESS);
    std::vector<uint16_t> types;
    for (const auto& hob : ModuleHobs(powered, before)) {
        types.push_back(hob.type);
    }
    // Comparing whole vectors checks order as well as number. When the first resource descriptor
    // is lost, its allocation and the later ranges must still follow.
    EXPECT_EQ(types, c.types);
}

// The platform record is present here, so the missing memory ranges are due to the boot mode
// alone.
TEST(MemoryDiscovered, OnS3ResumeOnlyTheCpuHobAndSuccess) {
    PoweredBoard powered(WithBootMode(BOOT_ON_S3_RESUME, true));
    const size_t before = powered.session->Record().hobs.size();
    EXPECT_EQ(MemoryDiscoveredCallback(GetPeiServices(), nullptr, nullptr), STATUS_SUCCESS);
    const auto hobs = ModuleHobs(powered, before);
    ASSERT_EQ(hobs.size(), 1u);
    EXPECT_EQ(hobs[0].type, HOB_TYPE_CPU);
}

// Sizing reads the descriptors the HOB list holds when it runs, and nothing else.
TEST(ProgramCacheRanges, CountsOnlyTheDescriptorsInTheList) {
    PoweredBoard powered;
    // The requests examined below are recorded by this PPI, so it has to be in place before
    // ProgramCacheRanges runs.
    ASSERT_EQ(powered.session->InstallCachePpi(), STATUS_SUCCESS);
    auto& hobs = powered.session->foundation().hobs();
    // Ends at 0x40000000, where the next descriptor begins and adds 16 MB, so memory reaches
    // 0x41000000 once the first megabyte is counted in.
    ASSERT_TRUE(hobs.AddResourceDescriptor(0, 0x3C07, 0x100000, 0x3FF00000));
    ASSERT_TRUE(hobs.AddResourceDescriptor(0, 0, 0x40000000, 0x01000000)); // any attribute
    ProgramCacheRanges();
    const auto& requests = powered.session->modules().cache().Requests();
    ASSERT_EQ(requests.size(), 5u);
    // 0x41000000 rounded up to a multiple of 256 MB is 0x50000000. The request after it covers the
    // surplus, from 0x41000000 up to that limit, which is 0x0F000000 bytes.
    EXPECT_EQ(requests[2].length, 0x50000000u);
    EXPECT_EQ(requests[3].base, 0x41000000u);
    EXPECT_EQ(requests[3].length, 0x0F000000u);
}

TEST(ProgramCacheRanges, WithNoDescriptorOnlyTheFirstMegabyteCounts) {
    PoweredBoard powered;
    ASSERT_EQ(powered.session->InstallCachePpi(), STATUS_SUCCESS);
    ProgramCacheRanges();
    const auto& requests = powered.session->modules().cache().Requests();
    ASSERT_EQ(requests.size(), 5u);
    // The same rounding with 1 MB as the total gives 256 MB, and the surplus runs from 0x100000 to
    // 0x10000000. An empty list therefore still leads to five requests rather than an early
    // return.
    EXPECT_EQ(requests[2].length, 0x10000000u);
    EXPECT_EQ(requests[3].base, 0x100000u);
    EXPECT_EQ(requests[3].length, 0x0FF00000u);
}

} // namespace
