// The board memory rules applied to a freshly created policy: the board class, SPD addresses,
// block 4 bits and +0xC6, the lane and compensation tables copied into block 5's buffers, and
// block 1's two board fields.
#include "PoweredBoard.h"
#include "memory/BoardMemoryTables.h"
#include "memory/MemoryPolicy.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct BoardCase {
    uint16_t boardId;
    uint8_t boardClass;
    uint16_t word46;
    const SpdAddressSet& spd;
    uint8_t byteC6;
    bool bit3;
    bool bit26;
    const DqByteMap& dq;
    const DqsMap& dqs;
    const RcompValues& rcomp;
    uint8_t byte78; // with the setting 9, to tell it from the default 1
    uint32_t word6C;
};

constexpr uint8_t BYTE78_SETTING = 9;

const BoardCase CASES[] = {
    {0x42, 1, 0, SPD_1, 2, true, false, DQ_A, DQS_A, R_C, BYTE78_SETTING, 0x01050016},
    {0x47, 0, 0, SPD_1, 0, false, false, DQ_A, DQS_A, R_A, 0, 0},
    {0x48, 5, 0, SPD_2, 0, false, true, DQ_C, DQS_G, R_D, BYTE78_SETTING, 0x01050016},
    {0x54, 5, 0, SPD_1, 0, false, false, DQ_A, DQS_A, R_A, 0, 0},
    {0x57, 5, 0, SPD_1, 0, false, false, DQ_A, DQS_A, R_A, 0, 0},
    {0x58, 1, 0, SPD_1, 0, true, false, DQ_A, DQS_A, R_C, 0, 0},
    {0x02, 5, 0, SPD_1, 1, false, false, DQ_A, DQS_A, R_B, 0, 0},
    {0x09, 5, 0, SPD_1, 0, false, false, DQ_B, DQS_E, R_A, 0, 0},
    {0x0A, 5, 0, SPD_2, 0, false, false, DQ_C, DQS_D, R_A, 0, 0},
    {0x0C, 5, 0, SPD_1, 2, true, false, DQ_A, DQS_A, R_B, 0, 0},
    {0x21, 5, 0, SPD_1, 0, false, false, DQ_D, DQS_B, R_A, 0, 0},
    {0x23, 5, 0, SPD_1, 0, false, false, DQ_A, DQS_F, R_A, 0, 0},
    {0x41, 1, 0, SPD_1, 2, false, false, DQ_A, DQS_A, R_C, BYTE78_SETTING, 0x01050016},
    {0x73, 7, 0x100, SPD_1, 2, true, false, DQ_A, DQS_A, R_C, BYTE78_SETTING, 0x01030012},
    {0x1234, 0, 0, SPD_1, 0, false, false, DQ_A, DQS_A, R_A, 0, 0},
};

TEST(BoardMemoryRules, EachBoardGetsItsRow) {
    for (const BoardCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << "board 0x" << std::hex << c.boardId);
        PoweredBoard powered;
        MemoryPolicy* policy = nullptr;
        ASSERT_EQ(CreateMemoryPolicy(&policy), STATUS_SUCCESS);
        auto* r = reinterpret_cast<MemoryPolicyRecord*>(policy);
        const uint32_t flags64Before = r->Block4.Flags64;

        ApplyBoardMemoryDescription(c.boardId, &r->Block0, &r->Block4, &r->Block5);
        ApplyBoardBlock1Profile(c.boardId, BYTE78_SETTING, &r->Block1);

        EXPECT_EQ(r->Block0.BoardClass, c.boardClass);
        EXPECT_EQ(r->Block0.Word46, c.word46);
        EXPECT_EQ(std::memcmp(r->Block0.SpdAddress, c.spd, sizeof(SpdAddressSet)), 0);
        EXPECT_EQ(r->Block4.ByteC6, c.byteC6);
        const uint32_t added = (c.bit3 ? 1u << 3 : 0) | (c.bit26 ? 1u << 26 : 0);
        EXPECT_EQ(r->Block4.Flags64, flags64Before | added);
        EXPECT_EQ(std::memcmp(r->Block5.DqByteMapData, c.dq, sizeof(DqByteMap)), 0);
        EXPECT_EQ(std::memcmp(r->Block5.DqsMapData, c.dqs, sizeof(DqsMap)), 0);
        EXPECT_EQ(std::memcmp(r->Block5.Rcomp, &c.rcomp, sizeof(RcompValues)), 0);
        EXPECT_EQ(r->Block1.Byte78, c.byte78);
        EXPECT_EQ(r->Block1.Word6C, c.word6C);
    }
}

TEST(BoardMemoryRules, MissingBuffersAreNotWritten) {
    // A policy whose block-5 buffers could not be allocated: the board's tables have nowhere
    // to go, and the rest of its row still applies.
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.faults.failAllocation = 2;
    PoweredBoard powered(scenario);
    MemoryPolicy* policy = nullptr;
    ASSERT_EQ(CreateMemoryPolicy(&policy), STATUS_SUCCESS);
    auto* r = reinterpret_cast<MemoryPolicyRecord*>(policy);
    ASSERT_EQ(r->Block5.Rcomp, nullptr);
    ApplyBoardMemoryDescription(0x48, &r->Block0, &r->Block4, &r->Block5);
    EXPECT_EQ(r->Block0.BoardClass, 5);
    EXPECT_EQ(r->Block0.SpdAddress[0], 0xA2);
}

} // namespace
