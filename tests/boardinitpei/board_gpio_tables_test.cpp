// The two board pad tables: which pads they name, the PadConfig values they use, the seven rows
// in which they differ, and what the strap-N table leaves on the board.
#include "GpioTestSupport.h"
#include "gpio/BoardGpioTables.h"
#include "gpio/GpioPadConfig.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Returns null when no row names the pad, so callers must check before they use the row.
const GpioPadEntry* Row(const GpioBoardTable& table, uint32_t padId) {
    for (const GpioPadEntry& row : table.Rows) {
        if (row.PadId == padId) {
            return &row;
        }
    }
    return nullptr;
}

TEST(BoardGpioTables, NameTheSamePadsGroupByGroupAndLockNothing) {
    // A pad id holds the group in its upper 16 bits and the pad number in its lower 16, so
    // 0x0100000E is pad 14 of group 0x100. The counts add up to 192 rows.
    const std::map<uint32_t, uint32_t> rowsPerGroup = {
        {0x100, 12}, {0x101, 24}, {0x102, 24}, {0x103, 24}, {0x104, 13},
        {0x105, 24}, {0x106, 24}, {0x107, 24}, {0x108, 11}, {0x109, 12}};
    for (const GpioBoardTable* table : {&BoardGpioTableStrap0, &BoardGpioTableStrapN}) {
        std::map<uint32_t, uint32_t> counted;
        uint32_t previous = 0;
        for (const GpioPadEntry& row : table->Rows) {
            // The strict comparison rules out a pad named twice as well as one out of order.
            EXPECT_GT(row.PadId, previous) << "sorted by group and pad";
            previous = row.PadId;
            EXPECT_EQ(row.PadConfigExt, 0u) << std::hex << row.PadId;
            ++counted[row.PadId >> 16];
        }
        // Comparing the whole maps also catches a group that is missing or should not be there.
        EXPECT_EQ(counted, rowsPerGroup);
        EXPECT_EQ(Row(*table, 0x0100000E), nullptr) << "group 0x100 pad 14 is named by no row";
        EXPECT_EQ(Row(*table, 0x0100000A), nullptr);
        EXPECT_NE(Row(*table, 0x0100000B), nullptr);
    }
}

TEST(BoardGpioTables, StrapNDiffersInExactlySevenRows) {
    // Maps a pad id to its PadConfig in the strap-0 table and then in the strap-N table.
    const std::map<uint32_t, std::pair<uint32_t, uint32_t>> changes = {
        {0x01010005, {0x02A02143, 0x02A022F1}}, {0x0104000B, {0x026002C3, 0x02A022F1}},
        {0x0104000C, {0x026002C3, 0x02A022F1}}, {0x01080005, {0x02A022F1, 0x02A002C3}},
        {0x01080006, {0x02A022F1, 0x12A002C3}}, {0x01080009, {0x02A022F1, 0x02A002C3}},
        {0x0108000A, {0x02A022F1, 0x12A002C3}}};
    size_t differing = 0;
    for (size_t i = 0; i < GPIO_BOARD_TABLE_ROWS; ++i) {
        const GpioPadEntry& a = BoardGpioTableStrap0.Rows[i];
        const GpioPadEntry& b = BoardGpioTableStrapN.Rows[i];
        // Rows are compared by index, which makes sense only while both tables name the same pads
        // in the same order.
        ASSERT_EQ(a.PadId, b.PadId) << "row " << i;
        if (a.PadConfig == b.PadConfig) {
            continue;
        }
        ++differing;
        const auto change = changes.find(a.PadId);
        ASSERT_NE(change, changes.end()) << std::hex << a.PadId;
        EXPECT_EQ(a.PadConfig, change->second.first);
        EXPECT_EQ(b.PadConfig, change->second.second);
    }
    // A differing row must already be in the map to get here, so equal counts mean that all seven
    // listed changes were found.
    EXPECT_EQ(differing, changes.size());
}

// Looks at the strap-0 table alone. The values that the seven strap-N changes bring in are all in
// this set too, so the other table adds no new one.
TEST(BoardGpioTables, UseFifteenPadConfigValuesInTheirRuns) {
    std::set<uint32_t> values;
    for (const GpioPadEntry& row : BoardGpioTableStrap0.Rows) {
        values.insert(row.PadConfig);
    }
    const std::set<uint32_t> expected = {0x02202143, 0x026002C3, 0x026002C7, 0x02602143,
                                         0x026122D1, 0x02A002C3, 0x02A02143, 0x02A022C1,
                                         0x02A022C3, 0x02A022F1, 0x12A002C3, 0x12A02143,
                                         0x322002C3, 0x326002C3, 0x3E252143};
    EXPECT_EQ(values, expected);
    // One pad of each run boundary the tables are easy to get wrong at.
    const std::pair<uint32_t, uint32_t> spots[] = {
        {0x0100000B, 0x02A022C3}, {0x0100000C, 0x026002C7}, {0x0100000F, 0x326002C3},
        {0x0101000E, 0x12A02143}, {0x01020016, 0x02A022C1}, {0x01020017, 0x026122D1},
        {0x01040008, 0x02A02143}, {0x0105000F, 0x026002C3}, {0x01080008, 0x12A002C3},
        {0x01090002, 0x3E252143}, {0x01090003, 0x322002C3}, {0x0109000B, 0x02202143}};
    for (const auto& [padId, padConfig] : spots) {
        // Stops the test on a missing pad, because the next line dereferences the result.
        ASSERT_NE(Row(BoardGpioTableStrap0, padId), nullptr) << std::hex << padId;
        EXPECT_EQ(Row(BoardGpioTableStrap0, padId)->PadConfig, padConfig) << std::hex << padId;
    }
}

TEST(BoardGpioTables, StrapNTableOnTheBoard) {
    PoweredBoard powered;
    EXPECT_EQ(ConfigureGpioPads(BoardGpioTableStrapN), STATUS_SUCCESS);
    // One of the seven pads that differ: 0x12A002C3 here, 0x02A022F1 in the strap-0 table. The
    // checks below therefore also show that the strap-N values reached the registers.
    const vboard::GpioPadState pad = PadState(powered, 0x01080006);
    EXPECT_EQ((pad.dw0 >> 10) & 7, 1u) << "pad mode 1";
    EXPECT_EQ(pad.dw0 >> 30, 2u);
    EXPECT_EQ((pad.dw1 >> 10) & 0xF, 4u);
    // No row names this pad, so both of its registers must keep their power-on values.
    const vboard::GpioPadState untouched = PadState(powered, 0x0100000E);
    EXPECT_EQ(untouched.dw0, vboard::GPIO_DW0_POWER_ON);
    EXPECT_EQ(untouched.dw1, vboard::GPIO_DW1_POWER_ON);
    EXPECT_FALSE(Community(powered, 0xAF).ProgrammedPads().contains(0x0100000E));
    // 12 is the row count of group 0x100 and 24 that of a second group in the same community. One
    // stray pad would make the sum 37.
    EXPECT_EQ(Community(powered, 0xAF).ProgrammedPads().size(), 12u + 24);
}

} // namespace
