/*
 * Checks the core's copy, zero, fill, compare and string primitives on small arrays with exact
 * expected contents. The copy tests cover overlap in both directions, where the wrong order would
 * read bytes it had already overwritten, and bytes around the target show writes outside the
 * range. The compare tests fix the returned difference itself, not just its sign: memory compares
 * as unsigned bytes, strings as signed characters.
 */
#include "core/MemoryString.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(MemCopy, OverlapWithDestinationAboveCopiesBackward) {
    std::array<uint8_t, 8> buffer = {1, 2, 3, 4, 5, 6, 7, 8};
    // A forward byte copy would spread the first 1 over the whole destination.
    MemCopy(buffer.data() + 1, buffer.data(), 5);
    EXPECT_EQ(buffer, (std::array<uint8_t, 8>{1, 1, 2, 3, 4, 5, 7, 8}));
}

TEST(MemCopy, OverlapWithDestinationBelowCopiesForward) {
    std::array<uint8_t, 12> buffer = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    MemCopy(buffer.data(), buffer.data() + 2, 9);
    EXPECT_EQ(buffer, (std::array<uint8_t, 12>{3, 4, 5, 6, 7, 8, 9, 10, 11, 10, 11, 12}));
}

TEST(MemCopy, WordsThenTailBytesAtAnyAlignment) {
    std::array<uint8_t, 16> source{};
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint8_t>(0xA0 + i);
    }
    // Lengths 0 to 11 with unequal offsets mix whole words and tails; the byte before and the byte
    // after the destination must stay zero.
    for (uint32_t length = 0; length <= 11; ++length) {
        std::array<uint8_t, 16> destination{};
        EXPECT_EQ(MemCopy(destination.data() + 3, source.data() + 1, length),
                  destination.data() + 3);
        EXPECT_EQ(std::memcmp(destination.data() + 3, source.data() + 1, length), 0) << length;
        EXPECT_EQ(destination[3 + length], 0) << "wrote past the end at length " << length;
        EXPECT_EQ(destination[2], 0);
    }
}

TEST(MemCopy, SamePointerOrZeroLengthTouchesNothing) {
    std::array<uint8_t, 4> buffer = {9, 8, 7, 6};
    MemCopy(buffer.data(), buffer.data(), 4);
    // A null source is accepted as long as the length is 0.
    MemCopy(buffer.data(), nullptr, 0);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{9, 8, 7, 6}));
}

TEST(MemZeroAndFill, ClearExactlyTheRange) {
    std::array<uint8_t, 10> buffer;
    buffer.fill(0xEE);
    MemZero(buffer.data() + 1, 7);
    EXPECT_EQ(buffer, (std::array<uint8_t, 10>{0xEE, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
    MemFill(buffer.data() + 2, 3, 0x5A);
    EXPECT_EQ(buffer, (std::array<uint8_t, 10>{0xEE, 0, 0x5A, 0x5A, 0x5A, 0, 0, 0, 0xEE, 0xEE}));
}

TEST(MemCompare, DifferenceOfFirstUnequalBytesAsUnsigned) {
    const uint8_t a[] = {1, 2, 0x80, 4};
    const uint8_t b[] = {1, 2, 0x01, 9};
    // 0x80 - 0x01 = 0x7F; as signed bytes the result would be -129.
    EXPECT_EQ(MemCompare(a, b, 4), 0x7F);
    EXPECT_EQ(MemCompare(b, a, 4), -0x7F);
    EXPECT_EQ(MemCompare(a, b, 2), 0);
    EXPECT_EQ(MemCompare(a, b, 0), 0);
}

struct AsciiCompareCase {
    const char* first;
    const char* second;
    uint32_t maximum;
    int32_t expected;
};

// A shorter string compares through its NUL: "AB" against "ABC" gives 0 - 'C'.
constexpr AsciiCompareCase ASCII_COMPARE_CASES[] = {
    {"AB", "AC", 1, 0},
    {"AB", "AC", 2, -1},
    {"AB", "AC", 0, 0},
    {"ABC", "ABC", 10, 0},
    {"AB", "ABC", 10, -'C'},
    {"ABC", "AB", 10, 'C'},
    {"A\x80", "A\x01", 2, -0x80 - 1}, // characters compare as signed bytes
    {"", "", 5, 0},
};

TEST(AsciiCompareN, StopsAtNulDifferenceOrMaximum) {
    for (const AsciiCompareCase& c : ASCII_COMPARE_CASES) {
        EXPECT_EQ(AsciiCompareN(c.first, c.second, c.maximum), c.expected)
            << '"' << c.first << "\" vs \"" << c.second << "\" max " << c.maximum;
    }
}

TEST(AsciiLength, CountsBytesBeforeNul) {
    EXPECT_EQ(AsciiLength(""), 0u);
    EXPECT_EQ(AsciiLength("mini Pellun ULT"), 15u);
}

} // namespace
