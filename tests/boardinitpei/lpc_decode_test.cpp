// LPC decodes and their DMI copies: the generic-range window, the I/O enables and the BIOS decode.
#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "pch/LpcDecode.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

constexpr uint32_t LPC = 0xE00F8000;
constexpr uint32_t DMI = 0xFDEF0000;

// Filters on direction alone, whatever the access kind or address, and keeps the order in which
// the writes were made. A stray write anywhere therefore changes the count the tests compare, and
// index 0 is the first write.
std::vector<TraceRecord> Writes(const std::vector<TraceRecord>& accesses) {
    std::vector<TraceRecord> writes;
    for (const TraceRecord& r : accesses) {
        if (r.dir == AccessDir::Write) {
            writes.push_back(r);
        }
    }
    return writes;
}

// One starting state of the four range registers and the outcome expected from it. The name
// becomes part of the gtest test name, so it must be unique and free of spaces.
struct RangeCase {
    const char* name;
    std::array<uint32_t, 4> ranges;
    bool dmiLocked;
    StatusCode status;
    // Index 0-3 of the register expected to change. When it is empty the test requires that
    // nothing at all is written and does not look at `value`.
    std::optional<uint32_t> range; // the range written, if any
    uint32_t value;
};

// Bit 0 is the enable, the base sits in the low half, and the field from bit 18 up holds the
// length less 4: 0x0C + 4 = 16 bytes, so the window covers 0x6A0-0x6AF.
constexpr uint32_t WINDOW = 0x000C06A1; // 0x6A0, 16 bytes, enabled

// An overlapping range is preferred to a free one, and widening keeps the union of both. In
// WidenedInPlace 0x00140691 covers 0x690 for 0x14 + 4 = 24 bytes, up to 0x6A7; reaching 0x6AF
// takes 32 bytes, so the length field becomes 0x1C and the value 0x001C0691.
const RangeCase RANGE_CASES[] = {
    {"AlreadyCovered", {WINDOW, 0, 0, 0}, false, STATUS_SUCCESS, std::nullopt, 0},
    {"CoveredByAWiderRange", {0x00FC0601, 0, 0, 0}, false, STATUS_SUCCESS, std::nullopt, 0},
    {"WidenedInPlace", {0x00140691, 0, 0, 0}, false, STATUS_SUCCESS, 0, 0x001C0691},
    {"WidenedDownward", {0x000406A9, 0, 0, 0}, false, STATUS_SUCCESS, 0, WINDOW},
    // 0x6A8-0x6B7 holds the window's end: it grows down to 0x6A0 and keeps its own end.
    {"WidenedDownwardKeepingItsEnd", {0x000C06A9, 0, 0, 0}, false, STATUS_SUCCESS, 0, 0x001406A1},
    {"FirstFreeRange", {0x00040081, 0x000C0201, 0, 0}, false, STATUS_SUCCESS, 2, WINDOW},
    {"OverlapFoundPastAFreeRange", {0, 0x000406A9, 0, 0}, false, STATUS_SUCCESS, 1, WINDOW},
    {"AllInUse",
     {0x00040081, 0x000C0201, 0x00040301, 0x000C0401},
     false,
     STATUS_OUT_OF_RESOURCES,
     std::nullopt,
     0},
    {"DmiLocked", {0, 0, 0, 0}, true, STATUS_UNSUPPORTED, std::nullopt, 0},
};

class GenericRange : public testing::TestWithParam<RangeCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, GenericRange, testing::ValuesIn(RANGE_CASES),
                         [](const auto& info) { return info.param.name; });

// The scenario presets the registers before the board powers up, and the access count is taken
// after that, so only the writes of the call under test are compared.
TEST_P(GenericRange, EnsureLpcGenericIoRange) {
    const RangeCase& c = GetParam();
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.pch.lpcGeneric = c.ranges;
    scenario.pch.dmiLocked = c.dmiLocked;
    PoweredBoard powered(scenario);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(EnsureLpcGenericIoRange(), c.status);
    const auto writes = Writes(powered.AccessesFrom(start));
    if (!c.range) {
        EXPECT_TRUE(writes.empty());
        return;
    }
    // The LPC register goes first and its DMI copy second, with the same value and index: range 2
    // means LPC +0x8C and DMI +0x2738.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address, LPC + 0x84 + 4 * *c.range);
    EXPECT_EQ(writes[0].width, 32);
    EXPECT_EQ(writes[0].value, c.value);
    EXPECT_EQ(writes[1].address, DMI + 0x2730 + 4 * *c.range);
    EXPECT_EQ(writes[1].value, c.value);
    EXPECT_EQ(powered.board.models().lpc().Get(0x84 + 4 * *c.range, 32), c.value);
    EXPECT_EQ(powered.board.models().dmi().Get(0x2730 + 4 * *c.range, 32), c.value);
}

// The packed result has the enable in bit 31, the length in bytes from bit 16 and the base in the
// low half. 0x00140691 gives 0x14 + 4 = 0x18 bytes at 0x690, enabled: 0x80180690. An all-zero
// register still reads as length 4, because the 4 is added regardless of the enable.
TEST(ReadLpcGenericIoRanges, BaseLengthAndEnable) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.pch.lpcGeneric = {0x00140691, 0x00FC0600, 0, WINDOW};
    PoweredBoard powered(scenario);
    uint32_t ranges[4] = {};
    EXPECT_EQ(ReadLpcGenericIoRanges(ranges), STATUS_SUCCESS);
    EXPECT_EQ(ranges[0], 0x80180690u);
    EXPECT_EQ(ranges[1], 0x01000600u);
    EXPECT_EQ(ranges[2], 0x00040000u);
    EXPECT_EQ(ranges[3], 0x801006A0u);
    EXPECT_EQ(ReadLpcGenericIoRanges(nullptr), STATUS_INVALID_PARAMETER);
}

TEST(SetLpcIoEnable, TheValueInPlaceWritesNothingEvenWhenLocked) {
    for (const bool locked : {false, true}) {
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.pch.dmiLocked = locked;
        PoweredBoard powered(scenario);
        powered.board.models().lpc().Set(0x82, 16, 0x3F0F);
        // The count is not taken again before the second call, so the later size check of 2 covers
        // both calls; it holds because the first one wrote nothing.
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(SetLpcIoEnable(0x3F0F), STATUS_SUCCESS);
        EXPECT_TRUE(Writes(powered.AccessesFrom(start)).empty());

        // 0x0F0F differs from the value in place by bits 12 and 13, so a write is needed, and a
        // locked DMI must refuse it before the LPC side is touched, or the two copies would
        // disagree.
        EXPECT_EQ(SetLpcIoEnable(0x0F0F), locked ? STATUS_UNSUPPORTED : STATUS_SUCCESS);
        const auto writes = Writes(powered.AccessesFrom(start));
        if (locked) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].address, LPC + 0x82);
        EXPECT_EQ(writes[1].address, DMI + 0x2774);
        EXPECT_EQ(writes[1].value, 0x0F0Fu);
    }
}

TEST(SetBiosDecodeEnable, WritesTheDeviceTheBiosBootsFrom) {
    for (const bool onLpc : {false, true}) {
        PoweredBoard powered;
        powered.board.models().dmi().SetBiosOnLpc(onLpc);
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(SetBiosDecodeEnable(), STATUS_SUCCESS);
        const auto writes = Writes(powered.AccessesFrom(start));
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].address, onLpc ? LPC + 0xD8 : 0xE00FD000u + 0xD8);
        // Every bit of the 16 but 4 and 5.
        EXPECT_EQ(writes[0].value, 0xFFCFu);
        EXPECT_EQ(writes[1].address, DMI + 0x2744);
    }
}

} // namespace
