// ConfigureGpioPads on the powered board: the two read-modify-writes per row, the per-group
// registers after the rows, the override lists by pad ownership, rows the PCH rejects, and locks.
#include "GpioTestSupport.h"
#include "core/HwAccess.h"
#include "gpio/GpioPadConfig.h"
#include "scenario/TraceMatch.h"

#include <gtest/gtest.h>

namespace {

using vboard::AccessDir;
using vboard::GPIO_DW0_POWER_ON;

// Group 0 (port 0xAF) pad registers from 0x400; group 1 from 0x4C0; group 2 (port 0xAE) 0x400.
constexpr uint32_t GROUP0_DW0 = 0xFDAF0400;

// A row with both configuration words zero carries no mask and no value bits, so each pad register
// is still read and written, but with the value it held before.
TEST(ConfigureGpioPads, ZeroRowRewritesThePadWithItsOwnValuesAndAsksNothingOfItsGroup) {
    PoweredBoard powered;
    vboard::GpioCommunity& community = Community(powered, 0xAF);
    // A pad takes eight bytes, DW0 then DW1, so pad 5 sits at 0x400 + 40 = 0x428 and 0x42C. The
    // preloaded values must come back unchanged.
    community.Set(0x400 + 5 * 8, 32, 0x40A31E05);
    community.Set(0x400 + 5 * 8 + 4, 32, 0x00003C11);
    community.Set(0xD0, 32, 0x00000020); // host ownership of pad 5
    // Taken just before the call, so that the trace cut from this count leaves out whatever the
    // board set-up did.
    const uint64_t start = powered.AccessCount();
    // Pad ids read from the top: series in the high byte (0x01 full, 0x02 compact), group in the
    // next, pad number in the low half. 0x01000005 is thus pad 5 of group 0 of the full series.
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x01000005, 0, 0}})), STATUS_SUCCESS);
    const auto trace = powered.AccessesFrom(start);
    // Each register is read, written and then followed by a read of the flush address, DW0
    // completely before DW1. A missing flush or a swapped register leaves an entry without a
    // match.
    const auto found = FindInOrder(
        trace, {MemRead(32, GROUP0_DW0 + 40), MemWrite(32, GROUP0_DW0 + 40, 0x40A31E05),
                MemRead(32, PCR_WRITE_FLUSH_ADDRESS), MemRead(32, GROUP0_DW0 + 44),
                MemWrite(32, GROUP0_DW0 + 44, 0x00003C11), MemRead(32, PCR_WRITE_FLUSH_ADDRESS)});
    for (const auto& at : found) {
        EXPECT_TRUE(at.has_value());
    }
    EXPECT_EQ(PadState(powered, 0x01000005).dw0, 0x40A31E05u);
    // Bit 5 was set before the call and the row's ownership field is zero, so the group register
    // must keep it.
    EXPECT_EQ(community.Get(0xD0, 32), 0x20u) << "no ownership bit asked for";
}

TEST(ConfigureGpioPads, RowsProgramDw0AndDw1FromTheirFields) {
    PoweredBoard powered;
    // Bits 13 and 16 are both set here, which asks for GPE enable and accounts for the last
    // expectation. Bits 4 and 5 are clear, so host ownership is not requested.
    const uint32_t padConfig = 0x3E252143;
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x01090002, padConfig, 0}})), STATUS_SUCCESS);
    const GpioPadUpdate update = DecodePadConfig(padConfig, 0);
    const vboard::GpioPadState pad = PadState(powered, 0x01090002);
    // Masked bits are cleared from the power-on value before the decoded value is or-ed in, so
    // bits that the row doesn't name keep their power-on state.
    EXPECT_EQ(pad.dw0, (GPIO_DW0_POWER_ON & ~update.Dw0Mask) | update.Dw0Value);
    EXPECT_EQ(pad.dw1, 0x00003C00u);
    EXPECT_TRUE(pad.gpeEnabled);
}

// One row's effect on a single bit of a per-group register: `before` is preloaded into the
// register, `after` is expected once the table has run.
struct GroupBitCase {
    // Becomes the suffix of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    uint32_t padConfig;
    bool before;
    bool after;
};

// Mask bit 4 / value bit 5 for host ownership; mask bit 13 / value bit 16 for GPE enable.
const GroupBitCase HOST_OWNERSHIP_CASES[] = {
    {"Field1Clears", 0x10, true, false},
    {"Field2SetsWithoutMask", 0x20, false, true},
    {"Field3Sets", 0x30, false, true},
    {"Field0Keeps", 0x00, true, true},
};
// A value bit sets the register bit even when its mask bit is clear, as in the host-ownership
// cases. The keep case starts from true, because from false an unwanted clear would go unnoticed.
const GroupBitCase GPE_ENABLE_CASES[] = {
    {"MaskOnlyClears", 1u << 13, true, false},
    {"ValueOnlySets", 1u << 16, false, true},
    {"BothSet", (1u << 13) | (1u << 16), false, true},
    {"NeitherKeeps", 0, true, true},
};

// The two fixtures are empty but must stay separate types: GoogleTest runs every TEST_P of a suite
// with every instantiation of it, so one shared class would feed GPE cases to the ownership test
// and the reverse.
class HostOwnershipField : public testing::TestWithParam<GroupBitCase> {};
class GpeEnableField : public testing::TestWithParam<GroupBitCase> {};
// The lambda replaces GoogleTest's numeric suffix with the case name, giving for example
// Cases/HostOwnershipField.SetsOrClearsThePadsBit/Field1Clears.
INSTANTIATE_TEST_SUITE_P(Cases, HostOwnershipField, testing::ValuesIn(HOST_OWNERSHIP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Cases, GpeEnableField, testing::ValuesIn(GPE_ENABLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HostOwnershipField, SetsOrClearsThePadsBit) {
    const GroupBitCase& c = GetParam();
    PoweredBoard powered;
    // Group 3 of the full series: port 0xAE, host ownership at 0xD4; pad 7 and a neighbour.
    Community(powered, 0xAE).Set(0xD4, 32, (c.before ? 1u << 7 : 0) | 1u << 8);
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x01030007, c.padConfig, 0}})), STATUS_SUCCESS);
    EXPECT_EQ(PadState(powered, 0x01030007).hostSoftwareOwned, c.after);
    // Pad 8 has no row. Its preloaded bit survives only if the group register is updated from its
    // old value rather than overwritten with the rows' bits.
    EXPECT_TRUE(PadState(powered, 0x01030008).hostSoftwareOwned) << "other pads keep theirs";
}

// Port 0xAE begins with group 2 and gives each group four bytes, so group 6 has its GPE enable at
// 0x160 + 4 * 4 = 0x170. Pad 2 is bit 2 there.
TEST_P(GpeEnableField, SetsOrClearsThePadsBit) {
    const GroupBitCase& c = GetParam();
    PoweredBoard powered;
    // Group 6: port 0xAE, interrupt status 0x110, GPE enable 0x170.
    Community(powered, 0xAE).Set(0x170, 32, c.before ? 1u << 2 : 0);
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x01060002, c.padConfig, 0}})), STATUS_SUCCESS);
    EXPECT_EQ(PadState(powered, 0x01060002).gpeEnabled, c.after);
}

// An override needs three things at once: a listed pad, ownership by the host and mode field 3. It
// then forces one DW0 field to 0, the pad mode or the reset configuration depending on the list,
// and leaves the other as the row asked.
struct OverrideCase {
    const char* name;
    uint32_t padId;
    // The low bit of a field acts as its mask and the value sits above it: mode field 3 is 1 | (1
    // << 1) for mode 1, and 5 is 1 | (2 << 1) for mode 2. The reset field starts at bit 21, so
    // 0xA00000 is field 5.
    uint32_t padConfig;
    // 0 is the host; the cases use 1 and 2 for pads owned elsewhere, where no override applies.
    uint8_t ownership;
    uint32_t padMode;     // DW0 12:10 afterwards
    uint32_t resetConfig; // DW0 31:30 afterwards
};

// PadMode field 3 asks for native mode 1; ResetConfig field 5 for reset configuration 2.
const OverrideCase OVERRIDE_CASES[] = {
    {"ModeListHostOwned", 0x0101000F, 0x00A00003, 0, 0, 2},
    {"ModeListOwnedElsewhere", 0x0101000F, 0x00A00003, 1, 1, 2},
    {"ModeListSecondGroupHead", 0x01010013, 0x00A00003, 0, 0, 2},
    {"ModeListPadNeverCompared", 0x01010010, 0x00A00003, 0, 1, 2},
    {"ModeListOtherModeField", 0x0101000F, 0x00A00005, 0, 2, 2},
    {"ResetListHostOwned", 0x01040004, 0x00A00003, 0, 1, 0},
    {"ResetListOwnedElsewhere", 0x01040004, 0x00A00003, 2, 1, 2},
    {"ResetListLastPad", 0x01050009, 0x00A00003, 0, 1, 0},
    {"ResetListOtherModeField", 0x01050009, 0x00A00005, 0, 2, 2},
};

class PadOverride : public testing::TestWithParam<OverrideCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, PadOverride, testing::ValuesIn(OVERRIDE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PadOverride, AppliesOnlyToListedPadsTheHostOwns) {
    const OverrideCase& c = GetParam();
    // Ownership is part of the scenario, so it is in place before the table is run against the
    // board.
    PoweredBoard powered(GpioScenario(FULL_PCH_LPC_ID, {{c.padId, c.ownership}}));
    EXPECT_EQ(ConfigureGpioPads(TableOf({{c.padId, c.padConfig, 0}})), STATUS_SUCCESS);
    const uint32_t dw0 = PadState(powered, c.padId).dw0;
    EXPECT_EQ((dw0 >> 10) & 7, c.padMode);
    // The reset configuration is the top two bits of an unsigned word, so the shift alone isolates
    // it; the mode above needs the mask because higher bits follow it.
    EXPECT_EQ(dw0 >> 30, c.resetConfig);
}

// The second row does belong to the compact series, yet it isn't programmed either: the first row
// is rejected and ends the table before the second is reached.
TEST(ConfigureGpioPads, FullSeriesTableOnTheCompactPchWritesNothing) {
    PoweredBoard powered(GpioScenario(COMPACT_PCH_LPC_ID));
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(
        ConfigureGpioPads(TableOf({{0x0100000B, 0x02A022C3, 0}, {0x0200000B, 0x02A022C3, 0}})),
        STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(GpioWrites(powered.AccessesFrom(start)).empty());
}

TEST(ConfigureGpioPads, PchOfNeitherSeriesProgramsNothing) {
    PoweredBoard powered(GpioScenario(UNSUPPORTED_PCH_LPC_ID));
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x0100000B, 0x02A022C3, 0}})), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(GpioWrites(powered.AccessesFrom(start)).empty());
    // With only empty rows there is nothing to reject and still nothing to write.
    EXPECT_EQ(ConfigureGpioPads(TableOf({})), STATUS_SUCCESS);
    // The trace still starts before the first call, so this covers the rejected table and the
    // empty one together.
    EXPECT_TRUE(GpioWrites(powered.AccessesFrom(start)).empty());
}

// Rejection doesn't roll back: the good row before the bad one stays programmed, while the good
// row after it and the registers of all groups are not touched.
TEST(ConfigureGpioPads, RejectedRowStopsTheTableBeforeTheGroupRegisters) {
    struct Case {
        const char* name;
        uint32_t badPad;
    };
    // Pad numbers count from zero, so 0x0B is the first number past a group of 11.
    const Case cases[] = {
        {"pad past its group", 0x0108000B}, // group 8 has 11 pads
        {"group of the other series", 0x02000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh board, since the first row leaves pad 1 changed.
        PoweredBoard powered;
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(ConfigureGpioPads(TableOf({{0x01000001, 0x02A022F1, 0},
                                             {c.badPad, 0x02A022F1, 0},
                                             {0x01000002, 0x02A022F1, 0}})),
                  STATUS_INVALID_PARAMETER);
        const auto writes = GpioWrites(powered.AccessesFrom(start));
        // An ASSERT, because the next lines index the two writes. Pad 1 has its DW0 at 0x408 and
        // its DW1 at 0x40C.
        ASSERT_EQ(writes.size(), 2u) << "only the first row's DW0 and DW1";
        EXPECT_EQ(writes[0].address, GROUP0_DW0 + 8);
        EXPECT_EQ(writes[1].address, GROUP0_DW0 + 12);
        // The first row asks for host ownership (bits 4 and 5 of 0x02A022F1), but that bit would
        // only be written in the group pass, which the rejection prevents.
        EXPECT_FALSE(PadState(powered, 0x01000001).hostSoftwareOwned);
    }
}

TEST(ConfigureGpioPads, RowsBeyondTheTenGroupsAreSkippedSilently) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    // Groups 0x0A and 0xFF lie past the last group, 9. The second row also carries the other
    // series' byte and still isn't rejected, so the group number decides first.
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x010A0000, 0x02A022F1, 0}, {0x02FF0003, 0x2, 0}})),
              STATUS_SUCCESS);
    for (const vboard::TraceRecord& write : GpioWrites(powered.AccessesFrom(start))) {
        // The low 16 bits are the register offset within the port. Pad registers begin at 0x400,
        // so writes to the group registers below that remain allowed.
        EXPECT_LT(write.address & 0xFFFF, 0x400u) << "no pad register is written";
    }
}

TEST(ConfigureGpioPads, EveryGroupGetsItsOwnershipAndGpeWritesEvenWithoutRows) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x01000001, 0x02A022F1, 0}})), STATUS_SUCCESS);
    // The host-ownership and GPE-enable registers of the ten groups, in group order.
    const uint32_t groupRegisters[][2] = {{0xFDAF00D0, 0xFDAF0160}, {0xFDAF00D4, 0xFDAF0164},
                                          {0xFDAE00D0, 0xFDAE0160}, {0xFDAE00D4, 0xFDAE0164},
                                          {0xFDAE00D8, 0xFDAE0168}, {0xFDAE00DC, 0xFDAE016C},
                                          {0xFDAE00E0, 0xFDAE0170}, {0xFDAE00E4, 0xFDAE0174},
                                          {0xFDAC00D0, 0xFDAC0160}, {0xFDAD00D0, 0xFDAD0160}};
    // Ownership comes before GPE enable within each group. The expected writes name only width and
    // address, as the values depend on what the registers held.
    std::vector<Access> expected;
    for (const auto& [hostOwnership, gpeEnable] : groupRegisters) {
        expected.push_back(MemWrite(32, hostOwnership));
        expected.push_back(MemWrite(32, gpeEnable));
    }
    const auto trace = powered.AccessesFrom(start);
    const auto found = FindInOrder(trace, expected);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].has_value()) << "group register " << i;
    }
    EXPECT_TRUE(PadState(powered, 0x01000001).hostSoftwareOwned);
}

// Lock requests are gathered per group and register: one message carries the bits of all pads
// concerned, and a register for which no row asked gets no message.
TEST(ConfigureGpioPads, LockBitsOfTheRowsAreSentPerGroupAfterTheRows) {
    PoweredBoard powered;
    const uint32_t configLock = PAD_CONFIG_EXT_CONFIG_LOCK;
    const uint32_t outputLock = PAD_CONFIG_EXT_OUTPUT_LOCK;
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x01020003, 0x02A022F1, configLock},
                                         {0x01020004, 0x02A022F1, configLock | outputLock},
                                         {0x01090001, 0x02A022F1, outputLock}})),
              STATUS_SUCCESS);
    const auto& messages = powered.board.models().p2sb().messages().Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].portId, 0xAE);
    EXPECT_EQ(messages[0].offset, 0x90u);
    // Pads 3 and 4 both ask for the configuration lock: 0x08 | 0x10 = 0x18. Only pad 4 asks for
    // the output lock, hence 0x10 in the next message.
    EXPECT_EQ(messages[0].data, 0x18u);
    EXPECT_EQ(messages[1].offset, 0x94u);
    EXPECT_EQ(messages[1].data, 0x10u);
    // Group 9 asked for an output lock alone, so its first and only message goes to 0x94, not
    // 0x90.
    EXPECT_EQ(messages[2].portId, 0xAD);
    EXPECT_EQ(messages[2].offset, 0x94u);
    EXPECT_EQ(messages[2].data, 0x2u);
    EXPECT_TRUE(PadState(powered, 0x01020003).configLocked);
    EXPECT_FALSE(PadState(powered, 0x01020003).txLocked);
    EXPECT_TRUE(PadState(powered, 0x01020004).txLocked);
    EXPECT_TRUE(PadState(powered, 0x01090001).txLocked);
}

// The single row concerns another group and requests no lock, so the message for pad 12 comes from
// ConfigureGpioPads itself and depends on who owns the pad.
TEST(ConfigureGpioPads, CompactSeriesLocksPadTwelveOfGroupZeroWhenTheHostOwnsIt) {
    for (const uint8_t ownership : {0, 1}) {
        SCOPED_TRACE(ownership);
        PoweredBoard powered(GpioScenario(COMPACT_PCH_LPC_ID, {{0x0200000C, ownership}}));
        EXPECT_EQ(ConfigureGpioPads(TableOf({{0x02070001, 0x02A022F1, 0}})), STATUS_SUCCESS);
        const auto& messages = powered.board.models().p2sb().messages().Messages();
        if (ownership != 0) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].portId, 0xAF);
        EXPECT_EQ(messages[0].offset, 0xA0u);
        EXPECT_EQ(messages[0].data, 1u << 12);
        EXPECT_TRUE(PadState(powered, 0x0200000C).configLocked);
    }
}

TEST(ConfigureGpioPads, CompactSeriesTableProgramsItsOwnLayout) {
    PoweredBoard powered(GpioScenario(COMPACT_PCH_LPC_ID));
    EXPECT_EQ(ConfigureGpioPads(TableOf({{0x02060007, 0x02A022F1, 0}})), STATUS_SUCCESS);
    // Group 6 of the compact series: port 0xAC, pad registers from 0x4C0, host ownership 0xD4.
    EXPECT_EQ(Community(powered, 0xAC).Get(0x4C0 + 7 * 8, 32), 0x84000100u);
    EXPECT_EQ(Community(powered, 0xAC).Get(0xD4, 32), 1u << 7);
}

} // namespace
