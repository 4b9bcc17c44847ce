// Sideband (private configuration) accesses: alignment rules and the flush read after writes.
#include "PoweredBoard.h"
#include "core/HwAccess.h"

#include <gtest/gtest.h>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;

// The size is passed in bytes, while the traced width is in bits: size 2 shows up as width 16.
struct PcrWriteCase {
    uint16_t offset;
    uint32_t size;
    StatusCode status;
    unsigned writeWidth; // 0: no write
    bool flushed;
};

// An offset must be a multiple of the size: 0x0002 is refused for 4 bytes but accepted for 2, and
// 0x0003 is fine for a single byte. Offset 0x0008 with size 8 is aligned, so that row fails on the
// width alone.
constexpr PcrWriteCase PCR_WRITE_CASES[] = {
    {0x0002, 4, STATUS_INVALID_PARAMETER, 0, false},
    {0x0001, 2, STATUS_INVALID_PARAMETER, 0, false},
    {0x0002, 2, STATUS_SUCCESS, 16, true},
    {0x0003, 1, STATUS_SUCCESS, 8, true},
    {0x2234, 4, STATUS_SUCCESS, 32, true},
    // No such width: refused before any access, not even the flush.
    {0x0004, 3, STATUS_INVALID_PARAMETER, 0, false},
    {0x0004, 0, STATUS_INVALID_PARAMETER, 0, false},
    {0x0008, 8, STATUS_INVALID_PARAMETER, 0, false},
};

TEST(PcrWrite, AlignmentDecidesWhetherAnyAccessHappens) {
    PoweredBoard powered;
    for (const PcrWriteCase& c : PCR_WRITE_CASES) {
        // The rows share one board, so each one counts from its own start.
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(PcrWrite(0xEF, c.offset, c.size, 0x11223344), c.status)
            << "offset " << c.offset << " size " << c.size;
        const auto accesses = powered.AccessesFrom(start);
        // Index of the next expected access. It moves past the write and the flush as they are
        // checked and ends as the expected total: 2 for an accepted row, 0 for a refused one.
        size_t next = 0;
        if (c.writeWidth != 0) {
            ASSERT_GT(accesses.size(), next);
            EXPECT_EQ(accesses[next].dir, AccessDir::Write);
            EXPECT_EQ(accesses[next].width, c.writeWidth);
            // The port number sits in bits 16 to 23 above 0xFD000000, so port 0xEF with offset
            // 0x2234 gives 0xFDEF2234.
            EXPECT_EQ(accesses[next].address, 0xFDEF0000u + c.offset);
            ++next;
        }
        if (c.flushed) {
            ASSERT_GT(accesses.size(), next);
            EXPECT_EQ(accesses[next].dir, AccessDir::Read);
            // The flush is a 32-bit read whatever the width of the write before it.
            EXPECT_EQ(accesses[next].width, 32);
            EXPECT_EQ(accesses[next].address, PCR_WRITE_FLUSH_ADDRESS);
            ++next;
        }
        EXPECT_EQ(accesses.size(), next) << "offset " << c.offset << " size " << c.size;
    }
}

TEST(PcrRead32, MisalignedOffsetLeavesTheValueAndTouchesNothing) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    uint32_t value = 0xCAFEF00D;
    // 0x2232 is a multiple of 2 but not of 4, so it is misaligned for a 32-bit read.
    EXPECT_EQ(PcrRead32(0xEF, 0x2232, &value), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(value, 0xCAFEF00Du);
    EXPECT_TRUE(powered.AccessesFrom(start).empty());
}

TEST(PcrAndThenOr32, ReadsMasksWritesThenFlushes) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(PcrAndThenOr32(0xEF, 0x2770, 0xFFFF0000, 0x0010), STATUS_SUCCESS);
    const auto accesses = powered.AccessesFrom(start);
    ASSERT_EQ(accesses.size(), 3u);
    EXPECT_EQ(accesses[0].dir, AccessDir::Read);
    EXPECT_EQ(accesses[1].dir, AccessDir::Write);
    // The expected value is built from the traced read, so the test need not know what the
    // register held: the upper half is kept and the lower half becomes 0x0010.
    EXPECT_EQ(accesses[1].value, (accesses[0].value & 0xFFFF0000u) | 0x0010u);
    EXPECT_EQ(accesses[2].address, PCR_WRITE_FLUSH_ADDRESS);
    EXPECT_EQ(PcrAndThenOr32(0xEF, 0x2772, 0, 0), STATUS_INVALID_PARAMETER);
}

TEST(MmioReadModifyWrite, OneReadThenOneWriteOfTheResult) {
    PoweredBoard powered;
    const uint32_t hostBridgePam0 = PciExpressAddress(0, 0) + 0x80;
    // Gives the register a known value before counting starts, so this write is not among the four
    // accesses.
    MmioWrite8(hostBridgePam0, 0x10);
    const uint64_t start = powered.AccessCount();
    // The return value is the new content, not the old: 0x10 with 0x03 set is 0x13, and masking
    // that with 0xF1 gives 0x11.
    EXPECT_EQ(MmioOr8(hostBridgePam0, 0x03), 0x13);
    EXPECT_EQ(MmioAnd8(hostBridgePam0, 0xF1), 0x11);
    const auto accesses = powered.AccessesFrom(start);
    ASSERT_EQ(accesses.size(), 4u);
    EXPECT_EQ(accesses[0].dir, AccessDir::Read);
    EXPECT_EQ(accesses[1].dir, AccessDir::Write);
    EXPECT_EQ(accesses[1].value, 0x13u);
    EXPECT_EQ(accesses[3].value, 0x11u);
}

// The device is shifted left by 15 and the function by 12, on top of 0xE0000000. For device 31,
// function 2 that is 0xF8000 plus 0x2000, or 0xFA000.
TEST(PciExpressAddress, Bus0DeviceFunction) {
    EXPECT_EQ(PciExpressAddress(31, 2), 0xE00FA000u);
    EXPECT_EQ(PciExpressAddress(22, 4), 0xE00B4000u);
    EXPECT_EQ(PciExpressAddress(0, 0), 0xE0000000u);
}

} // namespace
