// The module's own memory helpers writing one byte past what the PEI foundation handed it, on the
// host backend of the sanitized build: ASan reports the write and the program dies, for pool
// blocks whose size leaves slack before the next multiple of 8 and for those that leave none
// (the redzone after each block), and for the HOB list's end (its free memory); on a board reset
// and a guest restarted after a whole boot as on new ones.
#include "ReusableBoard.h"
#include "boardinitpei/PoweredBoard.h"
#include "core/HobHelpers.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "pi/PiHob.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* ASAN_POISON_REPORT = "AddressSanitizer: use-after-poison";
constexpr Guid TEST_HOB_GUID = {0x5A4E1D0B, 0x77C1, 0x4E6B, {9, 8, 7, 6, 5, 4, 3, 2}};

class PoolOverflowTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PoolOverflowTest, AWriteOneBytePastAPoolBlockIsReported) {
    PoweredBoard powered;
    const uint32_t size = GetParam();
    void* block = PoolAllocate(size);
    ASSERT_NE(block, nullptr);
    // The block's own bytes are the module's, and the next block's too.
    MemZero(block, size);
    void* next = PoolAllocate(size);
    ASSERT_NE(next, nullptr);
    MemZero(next, size);
    EXPECT_DEATH(MemZero(block, size + 1), ASAN_POISON_REPORT);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, PoolOverflowTest, ::testing::Values(1u, 7u, 8u, 13u, 64u),
                         [](const auto& info) { return "Size" + std::to_string(info.param); });

TEST(HobListOverflowTest, AWritePastTheHobListsEndIsReported) {
    PoweredBoard powered;
    auto* data = static_cast<uint8_t*>(CreateGuidHob(&TEST_HOB_GUID, 13));
    ASSERT_NE(data, nullptr);
    auto* hob = reinterpret_cast<HobGuidType*>(data) - 1;
    // The HOB, padding included, and the end marker after it belong to the list.
    const uint32_t listTail = hob->Header.HobLength + sizeof(HobHeader);
    ASSERT_EQ(GetFirstGuidHob(&TEST_HOB_GUID), &hob->Header);
    EXPECT_DEATH(MemZero(hob, listTail + 1), ASAN_POISON_REPORT);
}

// The kept RAM is handed out again under the new foundation's poisoning, not the last boot's.
TEST(ReusedBoardOverflowTest, AWritePastAPoolBlockIsReportedAfterAReset) {
    vboard::ReusableBoard reusable;
    static_cast<void>(reusable.Boot(vboard::DefaultScenario()));
    const auto session = reusable.Reset(vboard::DefaultScenario()).PowerOn(reusable.guest());
    void* block = PoolAllocate(13);
    ASSERT_NE(block, nullptr);
    MemZero(block, 13);
    EXPECT_DEATH(MemZero(block, 14), ASAN_POISON_REPORT);
}

} // namespace
