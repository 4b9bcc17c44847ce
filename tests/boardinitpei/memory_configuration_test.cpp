// The memory policy after UpdateMemoryPolicy: the built-in settings with every board id the
// firmware family knows of, the settings whose rules compute a value, the override gate, and a
// boot without PlatformInfo.
#include "MemoryPolicyBoard.h"
#include "memory/BoardMemoryTables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What one board id must produce in the policy record. The tables are held by reference, so each
// row names the firmware's own table and the test compares its full contents, not a copy kept
// here.
struct BoardCase {
    uint16_t boardId;
    uint8_t boardClass;
    const SpdAddressSet& spd;
    uint8_t byteC6;
    // Added on top of BLOCK4_FLAGS64_UPDATED, which has both bits clear: board 0x42 expects
    // 0xA360623C and board 0x48 expects 0xA7606234.
    uint32_t flags64Added; // bits 3 and 26 of block 4 +0x64
    const DqByteMap& dq;
    const DqsMap& dqs;
    const RcompValues& rcomp;
    uint8_t byte78;
    uint32_t word6C;
};

constexpr uint32_t B3 = 1u << 3, B26 = 1u << 26;

// Ids 0x54-0x57 differ from the unknown id 0x9999 only in their class of 5; their other values are
// the same fallback. Board 0x58 shares the class, bit 3 and the RCOMP table of 0x42, yet its block
// 1 values are cleared. Where word6C is 0x01050016 the default has been kept.
const BoardCase BOARD_CASES[] = {
    {0x42, 1, SPD_1, 2, B3, DQ_A, DQS_A, R_C, 1, 0x01050016},
    {0x47, 0, SPD_1, 0, 0, DQ_A, DQS_A, R_A, 0, 0}, // no row: SPD-1 and block 1 cleared
    {0x48, 5, SPD_2, 0, B26, DQ_C, DQS_G, R_D, 1, 0x01050016},
    {0x54, 5, SPD_1, 0, 0, DQ_A, DQS_A, R_A, 0, 0},
    {0x55, 5, SPD_1, 0, 0, DQ_A, DQS_A, R_A, 0, 0},
    {0x56, 5, SPD_1, 0, 0, DQ_A, DQS_A, R_A, 0, 0},
    {0x57, 5, SPD_1, 0, 0, DQ_A, DQS_A, R_A, 0, 0},
    {0x58, 1, SPD_1, 0, B3, DQ_A, DQS_A, R_C, 0, 0},
    {0x9999, 0, SPD_1, 0, 0, DQ_A, DQS_A, R_A, 0, 0},
};

// Block 4 +0x64 on the test processor after the update: the default (bit 2 as it is not early)
// with the settings' bits merged in; the built-in settings keep every default bit.
constexpr uint32_t BLOCK4_FLAGS64_UPDATED = 0xA3606234;

TEST(UpdateMemoryPolicy, BuiltInSettingsOnEveryBoard) {
    for (const BoardCase& c : BOARD_CASES) {
        SCOPED_TRACE(testing::Message() << "board 0x" << std::hex << c.boardId);
        // A fresh board for each id, so nothing written for one id can carry over to the next.
        MemoryPolicyBoard board(MemoryScenario(c.boardId));
        MemoryPolicyRecord* r = board.CreateAndUpdate();
        // ASSERT leaves the whole test, not just this pass of the loop, so the boards after a null
        // record are not checked.
        ASSERT_NE(r, nullptr);
        // The same on every board.
        EXPECT_EQ(r->Block0.Flags38, 0x290u) << "bits 4, 7 and 9";
        EXPECT_EQ(r->Block0.Size24, 0x02000000u);
        EXPECT_EQ(r->Block0.Size2C, 0u);
        EXPECT_EQ(r->Block0.SizeLimitMib, 0);
        EXPECT_EQ(r->Block4.MessageLevel, 3);
        EXPECT_EQ(r->Block4.ClockHz, 100000000u);
        EXPECT_EQ(r->Block9.Flags08, 1u);
        // Bits 7-8 become 1 (from 2), bit 3 and bits 24-25 are set, bit 26 clear.
        EXPECT_EQ(r->Block2.Flags08, 0x130102BFu);
        EXPECT_EQ(r->Block4.Byte5D, 4) << "the setting replaces the default 3";
        EXPECT_EQ(r->Block4.Bytes76[16], 0x0A);
        EXPECT_EQ(r->Block4.Bytes76[35], 0xDD);
        EXPECT_EQ(r->Block4.Byte6F, 10);
        EXPECT_EQ(r->Block4.Word72, 222);
        EXPECT_EQ(r->Block4.Flags68, 0x4Eu) << "bits 1-6 from their settings: 1, 2, 3 and 6";
        EXPECT_EQ(r->Block4.Flags48, 0x73FFDFFEu) << "the settings keep the default word";
        EXPECT_EQ(r->Block1.PciePowerManagement, 2u) << "no PciePwrMgmt variable";
        EXPECT_EQ(r->Block1.Flags74, 0u);
        EXPECT_EQ(r->Block8.Flags08, 0x3u) << "no options variable: the windows are off";
        EXPECT_EQ(r->Block8.WindowBase0C, 0u);
        // The board's own.
        EXPECT_EQ(r->Block0.BoardClass, c.boardClass);
        // The sizes come from the table types and not from the fields, so every byte of a table is
        // compared; a single wrong entry fails the check.
        EXPECT_EQ(std::memcmp(r->Block0.SpdAddress, c.spd, sizeof(SpdAddressSet)), 0);
        EXPECT_EQ(r->Block4.ByteC6, c.byteC6);
        EXPECT_EQ(r->Block4.Flags64, BLOCK4_FLAGS64_UPDATED | c.flags64Added);
        EXPECT_EQ(std::memcmp(r->Block5.DqByteMapData, c.dq, sizeof(DqByteMap)), 0);
        EXPECT_EQ(std::memcmp(r->Block5.DqsMapData, c.dqs, sizeof(DqsMap)), 0);
        EXPECT_EQ(std::memcmp(r->Block5.Rcomp, &c.rcomp, sizeof(RcompValues)), 0);
        EXPECT_EQ(r->Block1.Byte78, c.byte78);
        EXPECT_EQ(r->Block1.Word6C, c.word6C);
    }
}

// Without PlatformInfo there is no board id, so the SPD addresses stay 0 and the settings are not
// applied: Byte5D keeps 3 instead of 4, and the block 8 window keeps its base instead of being
// switched off. The memory size and the two HOBs do not depend on the board and must still appear.
TEST(UpdateMemoryPolicy, WithoutPlatformInfoOnlyTheBoardIndependentStepsRun) {
    MemoryPolicyBoard board(MemoryScenario(std::nullopt));
    MemoryPolicyRecord* r = board.CreateAndUpdate();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Block0.Flags38, 0x280u) << "bit 7 set, bits 2, 4 and 8-9 left at their default";
    EXPECT_EQ(r->Block0.Size24, 0x02000000u);
    EXPECT_EQ(r->Block0.SpdAddress[0], 0);
    EXPECT_EQ(r->Block4.MessageLevel, 0);
    EXPECT_EQ(r->Block4.ByteC6, 0);
    EXPECT_EQ(r->Block4.Byte5D, 3) << "the default";
    EXPECT_EQ(r->Block1.Word6C, 0x01050016u) << "the default";
    EXPECT_EQ(r->Block8.WindowBase0C, 0xFED90000u) << "the default";
    EXPECT_EQ(r->Block5.MemorySize, 0x24C04000u) << "the memory-type information still runs";
    EXPECT_TRUE(board.HobData(MEMORY_TYPE_INFORMATION_GUID, 64));
    EXPECT_TRUE(board.HobData(GRAPHICS_PRESENT_HOB_GUID, 1));
}

// One change to the default settings and the check of the field it drives. Both are plain function
// pointers, so the lambdas in the table must not capture anything.
struct SettingCase {
    const char* what;
    void (*change)(MemorySettings&);
    void (*check)(const MemoryPolicyRecord&);
};

// The clock setting counts 10 kHz units, is rounded up to whole MHz and is then held between 100
// and 340 MHz: 12345 is 123.45 MHz and becomes 124 MHz, 40000 is 400 MHz and becomes 340, 1 rounds
// up to 1 MHz and becomes 100. The message mask matches three exact values, and anything else,
// such as 0x80000001, gives level 3.
const SettingCase SETTING_CASES[] = {
    {"clock 12345 x 10 kHz rounds up to a whole MHz",
     [](MemorySettings& s) { s.MemB4At60 = 12345; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block4.ClockHz, 124000000u); }},
    {"clock 40000 x 10 kHz is held to 340 MHz", [](MemorySettings& s) { s.MemB4At60 = 40000; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block4.ClockHz, 340000000u); }},
    {"clock 1 x 10 kHz is raised to 100 MHz", [](MemorySettings& s) { s.MemB4At60 = 1; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block4.ClockHz, 100000000u); }},
    {"size limit 10", [](MemorySettings& s) { s.MemB0At44 = 10; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block0.SizeLimitMib, 0x300); }},
    {"size limit 12", [](MemorySettings& s) { s.MemB0At44 = 12; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block0.SizeLimitMib, 0x400); }},
    {"a negative block 9 +0x18",
     [](MemorySettings& s) {
         // The magnitude and the sign are separate settings. The field takes the 16-bit two's
         // complement, so -5 is stored as 0xFFFB.
         s.MemB9At18 = 5;
         s.MemB9At18Negative = 1;
     },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block9.Word18, 0xFFFB); }},
    {"block 9 bit 1 chooses +0x0E over +0x10",
     [](MemorySettings& s) {
         // Both alternatives are given non-zero values so that the check shows one being taken and
         // the other left at 0. Flags08 becomes 3 because bit 0 is already on by default.
         s.MemB9At08Bit1 = 1;
         s.MemB9At0E = 7;
         s.MemB9At10 = 8;
     },
     [](const MemoryPolicyRecord& r) {
         EXPECT_EQ(r.Block9.Flags08, 3u);
         EXPECT_EQ(r.Block9.Word0E, 7);
         EXPECT_EQ(r.Block9.Word10, 0);
     }},
    {"block 9 off clears its fields but +0x1A and +0x1B",
     [](MemorySettings& s) {
         // With bit 0 off, the 4 set for +0x1A is not copied, and the block 4 setting below is
         // ignored as well although no override gate forbids it.
         s.MemB9At08Bit0 = 0;
         s.MemB9At1A = 4;
         s.MemB4At0C = 1;
     },
     [](const MemoryPolicyRecord& r) {
         EXPECT_EQ(r.Block9.Flags08, 0u);
         EXPECT_EQ(r.Block9.Byte1A, 0) << "left as it was";
         EXPECT_EQ(r.Block4.Word0C, 0u) << "gated by block 9 bit 0";
     }},
    {"block 0 +0x2C from the block 4 +0x42 setting", [](MemorySettings& s) { s.MemB4At42 = 1; },
     [](const MemoryPolicyRecord& r) {
         // The one setting drives two fields: its own byte in block 4 and 4 MiB (0x00400000) in
         // block 0.
         EXPECT_EQ(r.Block0.Size2C, 0x00400000u);
         EXPECT_EQ(r.Block4.Byte42, 1);
     }},
    {"block 0 +0x2C from its own setting", [](MemorySettings& s) { s.MemB0At2C = 1; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block0.Size2C, 0x00400000u); }},
    {"block 0 +0x2C only for a setting of 1", [](MemorySettings& s) { s.MemB0At2C = 2; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block0.Size2C, 0u); }},
    {"message mask 0x80000002", [](MemorySettings& s) { s.MemDebugMessageMask = 0x80000002; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block4.MessageLevel, 2); }},
    {"message mask 0", [](MemorySettings& s) { s.MemDebugMessageMask = 0; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block4.MessageLevel, 0); }},
    {"message mask 0x80000000", [](MemorySettings& s) { s.MemDebugMessageMask = 0x80000000; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block4.MessageLevel, 1); }},
    {"any other message mask", [](MemorySettings& s) { s.MemDebugMessageMask = 0x80000001; },
     [](const MemoryPolicyRecord& r) { EXPECT_EQ(r.Block4.MessageLevel, 3); }},
    {"block 9 bit 2 chooses +0x14 over +0x16",
     [](MemorySettings& s) {
         // The same choice as for bit 1, with the default bit 0 still on: 1 + 4 = 5. Only the
         // chosen value is stored and the other word stays 0.
         s.MemB9At08Bit2 = 1;
         s.MemB9At14 = 0x1234;
         s.MemB9At16 = 0x5678;
     },
     [](const MemoryPolicyRecord& r) {
         EXPECT_EQ(r.Block9.Flags08, 5u);
         EXPECT_EQ(r.Block9.Word14, 0x1234);
         EXPECT_EQ(r.Block9.Word16, 0);
     }},
    {"override group applied without a gate",
     [](MemorySettings& s) {
         s.MemB4At0C = 1;
         // This byte is stored as the setting less one, so 3 becomes 2, while the neighbouring
         // +0x51 is copied unchanged.
         s.MemB4At50 = 3;
         s.MemB4At51 = 9;
         s.MemB4At12 = 0x12;
         s.MemB4At2C = 0x1234;
         s.MemB4At64Bit0 = 1;
     },
     [](const MemoryPolicyRecord& r) {
         EXPECT_EQ(r.Block4.Word0C, 1u);
         EXPECT_EQ(r.Block4.Byte50, 2);
         EXPECT_EQ(r.Block4.Byte51, 9);
         EXPECT_EQ(r.Block4.Word12, 0x12);
         EXPECT_EQ(r.Block4.Word2C, 0x1234);
         EXPECT_EQ(r.Block4.Flags64 & 1, 1u);
     }},
    {"block 1 arrays and bit 28 from their settings",
     [](MemorySettings& s) {
         s.MemB1At14[2] = 9;
         s.MemB1At8E[1] = 0x1234;
         // The default word 0x09200AB8 has bit 28 clear, so the result is 0x19200AB8 with every
         // other default bit kept.
         s.MemB1At0CBit28 = 1;
     },
     [](const MemoryPolicyRecord& r) {
         EXPECT_EQ(r.Block1.Bytes14[2], 9);
         EXPECT_EQ(r.Block1.Words8E[1], 0x1234);
         EXPECT_EQ(r.Block1.Flags0C, 0x09200AB8u | 1u << 28);
     }},
};

TEST(UpdateMemoryPolicy, SettingsThatComputeTheirField) {
    for (const SettingCase& c : SETTING_CASES) {
        SCOPED_TRACE(c.what);
        MemoryPolicyBoard board(MemoryScenario(0x42));
        // A copy, so a case changes only its own settings and the shared defaults stay intact for
        // the next one. The change must come before CreateAndUpdate, which takes the settings as
        // they are at that moment.
        PlatformConfig config = PlatformConfigDefaults;
        c.change(config.Memory);
        MemoryPolicyRecord* r = board.CreateAndUpdate(config);
        ASSERT_NE(r, nullptr);
        c.check(*r);
    }
}

// The answer the gate gives, whether the override settings then reach the record, and how many
// calls the gate must have seen.
struct GateCase {
    const char* what;
    std::optional<uint8_t> gate; // OverrideGateBlocked's byte; none: no PPI
    bool applied;
    size_t calls;
};

// No gate counts as permission, and only a zero byte from a gate does. The test also fixes the
// conversation: the gate is asked first, and is started only if it did not block.
TEST(UpdateMemoryPolicy, TheOverrideGateCanForbidTheOverrideSettings) {
    const GateCase cases[] = {
        {"no gate", std::nullopt, true, 0},
        {"gate open", 0, true, 2},
        {"gate blocked", 1, false, 1},
        {"any non-zero byte blocks", 0x80, false, 1},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = MemoryScenario(0x42);
        scenario.memory.overrideGate = c.gate;
        MemoryPolicyBoard board(scenario);
        PlatformConfig config = PlatformConfigDefaults;
        // Each override is given a value that differs from the 0 found in the record when it is
        // skipped, so applied and not applied cannot look alike.
        config.Memory.MemB4At0C = 1;
        config.Memory.MemB4At32 = 0x55;
        config.Memory.MemB4At50 = 2;
        config.Memory.MemB4At2E = 6;
        config.Memory.MemB9At06 = 3;
        MemoryPolicyRecord* r = board.CreateAndUpdate(config);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Block4.Word32, c.applied ? 0x55 : 0);
        EXPECT_EQ(r->Block4.Byte2E, c.applied ? 6 : 0);
        EXPECT_EQ(r->Block4.Byte50, c.applied ? 1 : 0) << "kept (0) when not applied";
        // Bit 0 of block 9 is on in the default settings, so a 0 here comes from the gate and not
        // from the configuration.
        EXPECT_EQ(r->Block9.Flags08, c.applied ? 1u : 0u) << "block 9 follows the gate";
        EXPECT_EQ(r->Block9.Byte06, c.applied ? 3 : 0);
        const auto calls = board.powered.session->Record().memory.overrideGate;
        ASSERT_EQ(calls.size(), c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(calls[0].kind, vboard::OverrideGateCall::Kind::Blocked);
        }
        // Reached only by the open gate: the second call is the start, with the value 60. A
        // blocked gate sees the question and nothing more.
        if (c.calls > 1) {
            EXPECT_EQ(calls[1].kind, vboard::OverrideGateCall::Kind::Start);
            EXPECT_EQ(calls[1].value, 60u);
        }
    }
}

// The low four bits of the signature are the stepping. The pairs sit on both sides of each limit:
// stepping 0 is early on desktop and 1 is not, while on mobile stepping 1 is still early and 2 is
// not.
TEST(UpdateMemoryPolicy, AnEarlyProcessorTakesItsOwnBlock4Bit2) {
    const std::pair<uint32_t, bool> processors[] = {
        {0x000506E0, true},  // desktop, stepping 0
        {0x000506E1, false}, // desktop, stepping 1
        {0x000406E1, true},  // mobile, stepping 1
        {0x000406E2, false}, // mobile, stepping 2
    };
    for (const auto& [signature, early] : processors) {
        vboard::Scenario scenario = MemoryScenario(0x42);
        scenario.cpu.signature = signature;
        MemoryPolicyBoard board(scenario);
        PlatformConfig config = PlatformConfigDefaults;
        // The two settings are made opposite so that bit 2 of the result tells which of them was
        // used: 0 for the early one, 1 for the ordinary one.
        config.Memory.MemB4At64Bit2 = 1;
        config.Memory.MemB4At64Bit2Early = 0;
        MemoryPolicyRecord* r = board.CreateAndUpdate(config);
        ASSERT_NE(r, nullptr);
        // Shift binds tighter than `&`, so this takes bit 2 alone.
        EXPECT_EQ(r->Block4.Flags64 >> 2 & 1, early ? 0u : 1u) << std::hex << signature;
    }
}

// On this signature bits 8-9 come from the stepping 2 setting. Its value 1 sets bit 8, giving
// 0x190, where the built-in settings on the default test processor give 2 in that field and so
// 0x290.
TEST(UpdateMemoryPolicy, MobileStepping2TakesItsOwnBlock0Bits) {
    vboard::Scenario scenario = MemoryScenario(0x42);
    scenario.cpu.signature = 0x000406E2;
    MemoryPolicyBoard board(scenario);
    PlatformConfig config = PlatformConfigDefaults;
    config.Memory.MemB0At38Bits8To9Stepping2 = 1;
    MemoryPolicyRecord* r = board.CreateAndUpdate(config);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Block0.Flags38, 0x190u) << "bits 4, 7 and 8";
}

} // namespace
