// CreatePchPolicy on a powered board: the record as created, read at the consumer's offsets, on
// each PCH series, and a failed allocation.
#include "PolicyTestSupport.h"
#include "PoweredBoard.h"
#include "policy/PchPolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The board must be powered: the creation reads the PCH's identity.
PchPolicy* Created(PoweredBoard&) {
    // Stays null if the creation fails. EXPECT is used because ASSERT cannot return from a
    // function with a result, so callers check for null before they read.
    PchPolicy* policy = nullptr;
    EXPECT_EQ(CreatePchPolicy(&policy), STATUS_SUCCESS);
    return policy;
}

// One expected value of the record; width is in bytes.
struct Word {
    uint32_t offset;
    uint32_t width;
    uint32_t value;
};

// Widens the smaller reads to 32 bits, so that one comparison serves all rows.
uint32_t Read(const PchPolicy* policy, const Word& word) {
    switch (word.width) {
    case 1:
        return At<uint8_t>(policy, word.offset);
    case 2:
        return At<uint16_t>(policy, word.offset);
    // A width other than 1 or 2 is read as four bytes.
    default:
        return At<uint32_t>(policy, word.offset);
    }
}

// The created record at the offsets its consumer reads, on a full-series PCH.
const Word FULL_SERIES_DEFAULTS[] = {
    {0x000, 1, 18},
    {0x001, 1, 0},
    {0x002, 2, 0x1800},
    {0x008, 4, 0x72708086},
    {0x00C, 4, 0},
    {0x018, 4, 0x02000025},
    {0x01E, 1, 0},
    {0x028, 1, 4},
    {0x029, 1, 3},
    {0x02A, 1, 1},
    {0x02C, 4, 0x08460846},
    {0x030, 2, 0x0202},
    {0x032, 2, 60},
    {0x034, 2, 0x0202},
    {0x036, 2, 60},
    {0x038, 4, 0x4EA00000},
    {0x018 + 100 * 19 + 6, 1, 19},
    {0x7E8, 2, 0x0206},
    {0x7E8 + 4 * 19, 2, 0x0206},
    {0x838, 4, 0x400},
    {0x84C, 4, 0x0D},
    {0x850, 4, 0},
    {0x858, 4, 0x00271F01},
    {0x858 + 8 * 7, 4, 0x00271F01},
    {0x898, 4, 0x1E7E},
    {0x89C, 4, 0x6400},
    {0x89C + 24, 4, 0x6400},
    {0x8D0, 4, 0},
    {0x8D4, 4, 1},
    {0x8D4 + 16 * 15, 4, 1},
    {0x8D4 + 4, 1, 0},
    {0x8D4 + 16 * 13 + 4, 1, 6},
    {0x8D4 + 16 * 15 + 4, 1, 0},
    {0x8D4 + 8, 4, 0x01010203},
    {0x9D4, 4, 1},
    {0x9D4 + 16 * 9, 4, 1},
    {0x9D4 + 16 * 5 + 4, 1, 2},
    {0xA74, 4, 0},
    {0xA98, 4, 0x01000000},
    {0xA9C, 1, 2},
    {0xAA0, 4, 1},
    {0xAA4, 4, 0xFED00000},
    {0xAA8, 4, 0x4206},
    {0xAAC, 4, 2},
    {0xAB8, 2, 600},
    {0xABC, 4, 3},
    {0xAC4, 4, 1},
    {0xAC8, 2, 0xEFA0},
    {0xACB, 1, 4},
    {0xACC, 4, 0xA6A4A2A0},
    {0xB4C, 4, 7},
    {0xB50, 4, 5},
    {0xB54, 4, 0xC0000000},
    {0xB5C, 4, 2},
    {0xB60, 4, 0x00400000},
    {0xB68, 4, 3},
    {0xB6C, 4, 3},
    {0xB78, 4, 0x17},
    {0xB7C, 4, 0x42},
    {0xB84, 4, 2},
    {0xB88, 4, 4},
    {0xB8C, 4, 3},
    {0xB90, 4, 3},
    {0xB94, 4, 0x904},
    {0xB99, 1, 0xFF},
    {0xB9C, 4, 1},
    {0xBB8, 4, 1},
    {0xBC8, 4, 0x02020202},
    {0xBD0, 2, 0x0202},
    {0xBD2, 1, 2},
    {0xBD3, 1, 1},
    {0xBD4, 4, 0},
    {0xBE0, 4, 2},
    {0xBF0, 1, 47},
    {0xBF4, 4, 0x1001031F},
    {0xBF4 + 4 * 46, 4, 0x14010013},
    {0xBF4 + 4 * 47, 4, 0},
    {0xCF4, 4, 0x0B0B0A0B},
    {0xCF8, 4, 0x0B0B0B0B},
    {0xCFC, 1, 14},
    {0xCFD, 1, 9},
    {0xCFE, 1, 9},
    {0xD00, 4, 0},
    {0xD0C, 4, 1},
    {0xD10, 4, 1},
    {0xD14, 4, 0x00800001},
    {0xD1C, 4, 1},
    {0xD20, 4, 0},
    {0xD50, 4, 2},
    {0xD54, 4, 1},
    {0xD58, 4, 0x0F},
    {0xD5C, 4, 0x035ADEEE},
    {0xD60, 4, 0xBBBBA9AA},
    {0xD64, 4, 0xCCCCBBBB},
    {0x13F8, 2, 0x0206},
    {0x13FC, 2, 0x0204},
    {0x1400, 2, 0x0208},
    {0x1404, 2, 0x0202},
    {0x1408, 2, 0x020A},
};

TEST(CreatePchPolicy, FullSeriesDefaultsAtTheirOffsets) {
    PoweredBoard powered(OnPch(FULL_SERIES_PCH, vboard::DefaultScenario()));
    const PchPolicy* policy = Created(powered);
    ASSERT_NE(policy, nullptr);
    // Offsets written as sums address arrays by entry. 0x018 + 100 * 19 + 6 is byte 6 of root port
    // 19's 100-byte block, which holds the port's own index. Twenty such blocks end at 0x18 + 2000
    // = 0x7E8, where the next array starts.
    for (const Word& word : FULL_SERIES_DEFAULTS) {
        EXPECT_EQ(Read(policy, word), word.value) << "offset " << std::hex << word.offset;
    }
    // The tuning blocks are the HSIO tuning's to fill.
    for (uint32_t offset = 0xD6C; offset < 0x13F8; ++offset) {
        // ASSERT ends the test at the first non-zero byte instead of reporting up to 1676 of them.
        ASSERT_EQ(At<uint8_t>(policy, offset), 0) << std::hex << offset;
    }
}

TEST(CreatePchPolicy, CompactSeriesFillsTwelveRootPortsAndAppendsTwoInterruptRoutes) {
    PoweredBoard powered(OnPch(COMPACT_SERIES_PCH, vboard::DefaultScenario()));
    const PchPolicy* policy = Created(powered);
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(At<uint32_t>(policy, 0x18 + 100 * 11 + 0x14), 0x10031003u);
    // Byte 6 of a block is the port's index, so 11 shows that the last of the twelve ports was
    // filled.
    EXPECT_EQ(At<uint8_t>(policy, 0x18 + 100 * 11 + 6), 11);
    // Root ports 12 to 19 do not exist on this series. Their 800 bytes, from 0x4C8 up to 0x7E8,
    // must stay zero.
    for (uint32_t offset = 0x18 + 100 * 12; offset < 0x7E8; ++offset) {
        ASSERT_EQ(At<uint8_t>(policy, offset), 0) << std::hex << offset;
    }
    // From here on the checks come in pairs, the last entry filled and the first one left alone.
    // They fix the counts at 12 root ports, 3 SATA ports, 12 USB 2.0 ports and 6 USB 3.0 ports.
    EXPECT_EQ(At<uint16_t>(policy, 0x7E8 + 4 * 11), 0x0206);
    EXPECT_EQ(At<uint16_t>(policy, 0x7E8 + 4 * 12), 0);
    EXPECT_EQ(At<uint32_t>(policy, 0x858 + 8 * 2), 0x00271F01u);
    EXPECT_EQ(At<uint32_t>(policy, 0x858 + 8 * 3), 0u);
    EXPECT_EQ(At<uint32_t>(policy, 0x8D4 + 16 * 11), 1u);
    EXPECT_EQ(At<uint32_t>(policy, 0x8D4 + 16 * 12), 0u);
    EXPECT_EQ(At<uint32_t>(policy, 0x9D4 + 16 * 5), 1u);
    EXPECT_EQ(At<uint32_t>(policy, 0x9D4 + 16 * 6), 0u);
    // The 47 routes of the full series plus two. The added ones follow entry 46 and do not replace
    // any.
    EXPECT_EQ(At<uint8_t>(policy, 0xBF0), 49);
    EXPECT_EQ(At<uint32_t>(policy, 0xBF4 + 4 * 46), 0x14010013u);
    EXPECT_EQ(At<uint32_t>(policy, 0xBF4 + 4 * 47), 0x21020119u);
    EXPECT_EQ(At<uint32_t>(policy, 0xBF4 + 4 * 48), 0x22030219u);
    EXPECT_EQ(At<uint32_t>(policy, 0xCF4), 0x0B0B0A0Bu);
}

TEST(CreatePchPolicy, AnUnknownPchGetsNoPortBlocksButStillTheUsb2Transmitters) {
    PoweredBoard powered(OnPch(OTHER_PCH, vboard::DefaultScenario()));
    const PchPolicy* policy = Created(powered);
    ASSERT_NE(policy, nullptr);
    // Covers the twenty 100-byte root port blocks and the array of twenty 4-byte entries behind
    // them, which ends at 0x7E8 + 80 = 0x838.
    for (uint32_t offset = 0x18; offset < 0x838; ++offset) {
        ASSERT_EQ(At<uint8_t>(policy, offset), 0) << std::hex << offset;
    }
    for (uint32_t port = 0; port < 8; ++port) {
        EXPECT_EQ(At<uint32_t>(policy, 0x858 + 8 * port), 0u);
    }
    // The same over-current pins as on a full-series PCH. They are filled for all 16 ports
    // although the enable word of each port stays 0.
    const uint8_t pins[16] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 0, 0};
    for (uint32_t port = 0; port < 16; ++port) {
        EXPECT_EQ(At<uint32_t>(policy, 0x8D4 + 16 * port), 0u);
        EXPECT_EQ(At<uint8_t>(policy, 0x8D4 + 16 * port + 4), pins[port]);
        EXPECT_EQ(At<uint32_t>(policy, 0x8D4 + 16 * port + 8), 0x01010203u);
    }
    // The USB 3.0 entries get neither an enable nor a pin here, whereas a full-series PCH gives
    // port 5 pin 2.
    for (uint32_t port = 0; port < 10; ++port) {
        EXPECT_EQ(At<uint32_t>(policy, 0x9D4 + 16 * port), 0u);
        EXPECT_EQ(At<uint8_t>(policy, 0x9D4 + 16 * port + 4), 0u);
    }
    // The two extra routes belong to the compact series, so an unknown PCH has the common 47.
    EXPECT_EQ(At<uint8_t>(policy, 0xBF0), 47);
    EXPECT_EQ(At<uint32_t>(policy, 0x13F8), 0x0206u); // the lane parameter list is not per port
}

TEST(CreatePchPolicy, AFailedAllocationLeavesTheCallersPointer) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    // Has to be set before the board is built, since the board takes its faults from the scenario.
    scenario.faults.failAllocation = 1;
    PoweredBoard powered(scenario);
    // A marker that is compared but never dereferenced. Starting from null would hide a creation
    // that stores null on failure.
    auto* untouched = reinterpret_cast<PchPolicy*>(0x1234);
    PchPolicy* policy = untouched;
    EXPECT_EQ(CreatePchPolicy(&policy), STATUS_OUT_OF_RESOURCES);
    EXPECT_EQ(policy, untouched);
}

} // namespace
