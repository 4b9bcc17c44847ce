// Register semantics shared by every configuration space and register block: read-only bits,
// writable masks, write-1-to-clear bits, partial-width accesses and write hooks.
#include "devices/PciConfigSpace.h"
#include "devices/RegisterBlock.h"

#include <gtest/gtest.h>

namespace vboard {
namespace {

struct MaskCase {
    const char* what;
    uint32_t offset;
    unsigned width;
    uint64_t powerOn;
    uint64_t writable;
    uint64_t writeOneToClear;
    uint32_t writeOffset;
    unsigned writeWidth;
    uint64_t written;
    uint64_t expected; // 32-bit read at `offset` after the write
};

const MaskCase MASK_CASES[] = {
    {"read-only register", 0x00, 32, 0xA1438086, 0, 0, 0x00, 32, 0xFFFFFFFF, 0xA1438086},
    {"writable mask keeps fixed bits", 0x84, 32, 0, 0x00FCFFFD, 0, 0x84, 32, 0xFFFFFFFF,
     0x00FCFFFD},
    {"fixed type bits of a BAR", 0x10, 32, 0x4, 0xFFFFF000, 0, 0x10, 32, 0xFED1A001, 0xFED1A004},
    {"written 1 clears", 0x20, 32, 0x8001, 0, 0xFFFF, 0x20, 32, 0x8000, 0x0001},
    {"written 0 leaves status", 0x20, 32, 0x8001, 0, 0xFFFF, 0x20, 32, 0x0000, 0x8001},
    {"byte write touches one byte", 0x30, 32, 0x11223344, 0xFFFFFFFF, 0, 0x31, 8, 0xAB, 0x1122AB44},
    {"word write into the upper half", 0x30, 32, 0x11223344, 0xFFFFFFFF, 0, 0x32, 16, 0xBEEF,
     0xBEEF3344},
    {"mixed writable and clear bits", 0x40, 16, 0x0180, 0x00FF, 0xFF00, 0x40, 16, 0x0155, 0x0055},
    {"undefined bytes ignore writes", 0x60, 8, 0, 0, 0, 0x61, 16, 0xFFFF, 0},
};

TEST(RegisterBlock, WritesHonourWritableAndWriteOneToClearMasks) {
    for (const MaskCase& c : MASK_CASES) {
        SCOPED_TRACE(c.what);
        RegisterBlock block(0x100);
        block.Define(c.offset, c.width, c.powerOn, c.writable, c.writeOneToClear);
        EXPECT_EQ(block.MmioRead(c.offset, c.width), c.powerOn);
        block.MmioWrite(c.writeOffset, c.writeWidth, c.written);
        EXPECT_EQ(block.MmioRead(c.offset, 32), c.expected);
    }
}

TEST(RegisterBlock, SetBypassesMasks) {
    RegisterBlock block(0x10);
    block.Define(0, 16, 0, 0, 0xFFFF);
    block.Set(0, 16, 0x8000); // the hardware latches an event
    EXPECT_EQ(block.MmioRead(0, 16), 0x8000u);
}

TEST(RegisterBlock, ReadsPastTheEndAreAllOnes) {
    RegisterBlock block(0x1000);
    block.Define(0xFFC, 32, 0x12345678, 0xFFFFFFFF);
    EXPECT_EQ(block.MmioRead(0xFFC, 64), 0xFFFFFFFF12345678ull);
    block.MmioWrite(0xFFE, 32, 0xAAAABBBB); // bytes past the end are dropped
    EXPECT_EQ(block.MmioRead(0xFFC, 32), 0xBBBB5678u);
}

TEST(RegisterBlock, HooksRunOnWritesThatTouchTheirRangeOnly) {
    RegisterBlock block(0x100);
    int runs = 0;
    block.OnWrite(0x40, 2, [&] { ++runs; });
    block.MmioWrite(0x3C, 32, 0); // ends just below
    block.MmioWrite(0x42, 16, 0); // starts just above
    EXPECT_EQ(runs, 0);
    block.MmioWrite(0x41, 8, 0);
    block.MmioWrite(0x3E, 32, 0); // straddles the start
    EXPECT_EQ(runs, 2);
}

TEST(PciConfigSpace, HeaderHoldsTheIdentityReadOnly) {
    PciConfigSpace config(0xA143, 0x31, 0x060100);
    EXPECT_EQ(config.MmioRead(PCI_VENDOR_ID, 32), 0xA1438086u);
    EXPECT_EQ(config.MmioRead(PCI_REVISION_ID, 32), 0x06010031u);
    config.MmioWrite(PCI_VENDOR_ID, 32, 0);
    config.MmioWrite(PCI_REVISION_ID, 32, 0);
    EXPECT_EQ(config.MmioRead(PCI_VENDOR_ID, 32), 0xA1438086u);
    EXPECT_EQ(config.MmioRead(PCI_REVISION_ID, 32), 0x06010031u);
}

// A block built under a store takes the arrays an earlier block gave back: they must come back as
// a new block's are, whatever the earlier one defined, set or had written, across page edges too.
TEST(RegisterBlock, ArraysKeptByAStoreComeBackAsNew) {
    constexpr uint32_t SIZE = 0x1000;
    RegisterStore store;
    const RegisterStore::Scope scope(store);
    {
        RegisterBlock used(SIZE);
        used.Define(0x00, 32, 0x11223344, 0xFFFFFFFF, 0);
        used.Define(0xFE, 32, 0xAABBCCDD, 0xFFFFFFFF, 0xFFFF0000); // across a page edge
        used.Set(0x7FF, 16, 0xBEEF);                               // set, never defined
        used.Set(SIZE - 1, 32, 0x5A5A5A5A);                        // cut at the block's end
        used.MmioWrite(0x00, 32, 0xCAFEF00D);
    }
    EXPECT_EQ(store.Kept(), 3u);
    RegisterBlock reused(SIZE);
    EXPECT_EQ(store.Kept(), 0u);
    for (uint32_t offset = 0; offset < SIZE; offset += 4) {
        ASSERT_EQ(reused.Get(offset, 32), 0u) << "at " << offset;
    }
    for (const uint32_t offset : {0x00u, 0xFEu, 0x100u}) {
        reused.MmioWrite(offset, 32, 0xFFFFFFFF); // no bit is writable in a new block
        EXPECT_EQ(reused.Get(offset, 32), 0u) << "at " << offset;
    }
}

} // namespace
} // namespace vboard
