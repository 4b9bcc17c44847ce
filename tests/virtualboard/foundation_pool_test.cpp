// AllocatePool: alignment, memory that is not zeroed, exhaustion and the fault knobs.
#include "FoundationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

namespace vboard {
namespace {

// Checks the pool through AllocatePool, using the addresses it returns, the bytes in the blocks
// and the count of bytes handed out. The pool takes the part of PEI memory that the HOB list does
// not, so its size is worked out from the fixture's memory layout. The parameterised tests power
// the board on with fault settings and replay a sequence of calls, in which a failed call must not
// affect the ones after it.
class PoolTest : public FoundationTest {
protected:
    StatusCode Allocate(uint32_t size, void** buffer) {
        return Table().AllocatePool(Services(), size, buffer);
    }
};

TEST_F(PoolTest, AllocationsAreAlignedDisjointAndNotZeroed) {
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    // Odd sizes test the alignment to 8, and 0 shows that an empty request succeeds too.
    for (const uint32_t size : {1u, 3u, 8u, 13u, 0u, 40u}) {
        void* buffer = nullptr;
        ASSERT_EQ(Allocate(size, &buffer), STATUS_SUCCESS);
        EXPECT_EQ(Addr(buffer) % 8, 0u);
        EXPECT_GE(Addr(buffer), foundation->pool().Base());
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Fresh blocks hold 0xAF, so code that relies on zeroed memory would be noticed.
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0xAF; }));
        blocks.emplace_back(Addr(buffer), size);
    }
    for (size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_GE(blocks[i].first, blocks[i - 1].first + blocks[i - 1].second);
    }
    // The sum of the sizes as requested, 1 + 3 + 8 + 13 + 0 + 40, without rounding or red zones.
    EXPECT_EQ(foundation->pool().HandedOut(), 65u);
}

TEST_F(PoolTest, ThePoolRunsOutAtTheEndOfItsRegion) {
    const uint32_t poolSize = memory.peiMemorySize - memory.hobCapacity;
    void* buffer = nullptr;
    // Leaves exactly 16 bytes once the red zone is counted. 17 bytes then fail without using
    // anything up, and 16 fit right up to the end of the region.
    ASSERT_EQ(Allocate(poolSize - 16 - POOL_REDZONE_SIZE, &buffer), STATUS_SUCCESS);
    EXPECT_EQ(Allocate(17, &buffer), STATUS_OUT_OF_RESOURCES);
    ASSERT_EQ(Allocate(16, &buffer), STATUS_SUCCESS);
    EXPECT_EQ(Addr(buffer), foundation->pool().Base() + poolSize - 16);
    EXPECT_EQ(Allocate(1, &buffer), STATUS_OUT_OF_RESOURCES);
    // Adding anything to this size would wrap around in 32 bits, and it must still be refused.
    EXPECT_EQ(Allocate(0xFFFFFFFF, &buffer), STATUS_OUT_OF_RESOURCES);
}

// sizes and expected run in parallel, one entry per call. An empty optional leaves that fault
// switched off.
struct KnobCase {
    const char* name;
    std::optional<uint32_t> failAllocation;
    std::optional<uint32_t> poolLimit;
    std::vector<uint32_t> sizes;
    std::vector<StatusCode> expected;
};
void PrintTo(const KnobCase& c, std::ostream* os) {
    *os << c.name;
}

class PoolKnobTest : public PoolTest, public ::testing::WithParamInterface<KnobCase> {};

TEST_P(PoolKnobTest, FailsExactlyTheCallsTheKnobNames) {
    Scenario scenario;
    scenario.faults.failAllocation = GetParam().failAllocation;
    scenario.faults.poolLimit = GetParam().poolLimit;
    PowerOn(scenario);
    const auto& sizes = GetParam().sizes;
    for (size_t call = 0; call < sizes.size(); ++call) {
        // Counted from 1, as failAllocation is.
        SCOPED_TRACE(call + 1);
        void* buffer = nullptr;
        const StatusCode status = Allocate(sizes[call], &buffer);
        EXPECT_EQ(status, GetParam().expected[call]);
        EXPECT_EQ(buffer == nullptr, status != STATUS_SUCCESS);
    }
}

constexpr StatusCode OK = STATUS_SUCCESS;
constexpr StatusCode OUT = STATUS_OUT_OF_RESOURCES;

// With a limit of 100, 60 fits, 41 would make 101 and fails, 40 reaches exactly 100, and 1 more
// fails. In BothKnobs the second call fails by number and its 8 bytes are not charged, so the
// third still reaches 16.
INSTANTIATE_TEST_SUITE_P(
    Knobs, PoolKnobTest,
    ::testing::Values(
        KnobCase{"ThirdCallFails", 3, {}, {8, 8, 8, 8}, {OK, OK, OUT, OK}},
        KnobCase{"FirstCallFails", 1, {}, {8, 8}, {OUT, OK}},
        KnobCase{"LimitCountsRequestedBytes", {}, 100, {60, 41, 40, 1}, {OK, OUT, OK, OUT}},
        KnobCase{"LimitOfZero", {}, 0, {0, 1}, {OK, OUT}},
        KnobCase{"BothKnobs", 2, 16, {8, 8, 8, 1}, {OK, OUT, OK, OUT}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoolTest, ANullOutPointerIsRejected) {
    EXPECT_EQ(Allocate(8, nullptr), STATUS_INVALID_PARAMETER);
    // A rejected call is not charged to the pool.
    EXPECT_EQ(foundation->pool().HandedOut(), 0u);
}

} // namespace
} // namespace vboard
