/*
 * Checks the 64-bit arithmetic helpers on plain values, with no board powered on and no state
 * shared between tests. Division runs over a table and is compared with the host's native
 * operators, while multiplication, shifts and bit searches are compared with worked constants.
 */
#include "core/Arithmetic.h"

#include <gtest/gtest.h>

namespace {

// Holds operands alone: the expected results come from the native / and %, so a divisor must not
// be zero.
struct DivisionCase {
    uint64_t dividend;
    uint64_t divisor;
};

// Divisors around the 32-bit boundary and dividends that make the quotient estimate overshoot.
constexpr DivisionCase DIVISION_CASES[] = {
    {0, 1},
    {1, 1},
    {0xFFFFFFFFFFFFFFFFull, 1},
    {0xFFFFFFFFFFFFFFFFull, 3},
    {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull},
    {0x123456789ABCDEF0ull, 0x100000000ull},
    {0xFFFFFFFFFFFFFFFFull, 0x100000000ull},
    {0xFFFFFFFFFFFFFFFFull, 0x100000001ull},
    {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull},
    {0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull},
    {0x8000000000000000ull, 0x8000000000000001ull},
    {0x7FFFFFFFFFFFFFFFull, 0x1FFFFFFFFull},
    {0xFFFFFFFF00000000ull, 0x1FFFFFFFFull},
    {0x0000000100000000ull, 0x00000000FFFFFFFFull},
    {12345678901234567890ull, 9876543210ull},
    {0x00000001FFFFFFFFull, 0x0000000200000000ull},
    // The estimate from the shifted operands is one too high: its product exceeds the dividend ...
    {0xE79B6CFCADB96B99ull, 0x000000045845085Cull},
    // ... or does not fit in 64 bits at all.
    {0xFFFFFFFFFFFFFFFFull, 0x00000003C28EE907ull},
};

TEST(Div64x64Rem, MatchesNativeDivisionAcrossTheWordBoundary) {
    for (const DivisionCase& c : DIVISION_CASES) {
        // The nonzero seed exposes a remainder that is not stored, as for 0 / 1, where 0 is
        // expected.
        uint64_t remainder = 0xDEAD;
        const uint64_t quotient = Div64x64Rem(c.dividend, c.divisor, &remainder);
        EXPECT_EQ(quotient, c.dividend / c.divisor) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(remainder, c.dividend % c.divisor) << c.dividend << " % " << c.divisor;
    }
}

// 0xFFFFFFFF * 0x100000001 is exactly 2^64 - 1, so either factor as divisor yields the other.
TEST(Div64x64Rem, RemainderIsOptional) {
    EXPECT_EQ(Div64x64Rem(0xFFFFFFFFFFFFFFFFull, 0x100000001ull, nullptr), 0xFFFFFFFFull);
    EXPECT_EQ(Div64x64Rem(0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull, nullptr), 0x100000001ull);
}

TEST(Div64x32Rem, QuotientWiderThan32Bits) {
    uint32_t remainder = 0;
    EXPECT_EQ(Div64x32Rem(0x0000000500000007ull, 2, &remainder), 0x0000000280000003ull);
    EXPECT_EQ(remainder, 1u);
    EXPECT_EQ(Div64x32(2'400'000'000ull * 10, 1'000'000), 24'000ull);
}

// 0x100000001 squared is 2^64 + 2^33 + 1; dropping the 2^64 leaves 0x200000001.
TEST(Multiply, KeepsTheLow64Bits) {
    EXPECT_EQ(Mul64x64(0x100000001ull, 0x100000001ull), 0x0000000200000001ull);
    EXPECT_EQ(Mul64x32(0xFFFFFFFFFFFFFFFFull, 2), 0xFFFFFFFFFFFFFFFEull);
}

// A count of 64 acts as 0 and 96 as 32, where the native operators would be undefined.
TEST(Shift64, UsesOnlyTheLowSixBitsOfTheCount) {
    EXPECT_EQ(ShiftLeft64(0x12345678ull, 64), 0x12345678ull);
    EXPECT_EQ(ShiftLeft64(0x12345678ull, 32), 0x1234567800000000ull);
    EXPECT_EQ(ShiftRight64(0x1234567800000000ull, 96), 0x12345678ull);
    EXPECT_EQ(ShiftRight64(0x8000000000000000ull, 63), 1ull);
}

// Zero has no set bit, so the index helpers return -1 and the power helper 0. 0xA00 has bits 9 and
// 11 set.
TEST(BitIndex, HighLowAndPowerOfTwo) {
    EXPECT_EQ(HighBitIndex32(0x80000000u), 31);
    EXPECT_EQ(LowBitIndex32(0x80000000u), 31);
    EXPECT_EQ(HighBitIndex32(0), -1);
    EXPECT_EQ(LowBitIndex32(0), -1);
    EXPECT_EQ(LowBitIndex32(0x00000A00u), 9);
    EXPECT_EQ(HighestPowerOfTwo32(0x7FFFFFFFu), 0x40000000u);
    EXPECT_EQ(HighestPowerOfTwo32(1), 1u);
    EXPECT_EQ(HighestPowerOfTwo32(0), 0u);
}

} // namespace
