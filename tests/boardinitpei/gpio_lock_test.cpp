// Locking pads through the P2SB's sideband message interface: the message sequence, a hidden
// P2SB revealed for the message and hidden again, a stuck interface, a refused message, and the
// group and pad checks before any message.
#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "gpio/GpioLock.h"
#include "gpio/SidebandMessage.h"

#include <gtest/gtest.h>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

// The P2SB's memory-mapped PCI configuration space: 0xF9000 is 31 << 15 plus 1 << 12, which is bus
// 0, device 31, function 1.
constexpr uint32_t P2SB = 0xE00F9000;

vboard::Scenario WithP2sb(bool hidden, bool stuckBusy) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.gpio.p2sbHidden = hidden;
    scenario.gpio.sidebandBusy = stuckBusy;
    return scenario;
}

bool IsP2sb(const TraceRecord& record) {
    return record.kind == AccessKind::Mem && record.address >= P2SB &&
           record.address < P2SB + 0x100;
}

// One access with its register as an offset from the P2SB's base, so expected sequences can be
// written as short rows.
struct P2sbAccess {
    AccessDir dir;
    unsigned width;
    uint32_t reg;
    uint64_t value;
};

// Keeps the P2SB accesses in trace order and drops the rest, so the tests can index the result by
// step.
std::vector<P2sbAccess> P2sbAccesses(const std::vector<TraceRecord>& trace) {
    std::vector<P2sbAccess> accesses;
    for (const TraceRecord& record : trace) {
        if (IsP2sb(record)) {
            accesses.push_back({record.dir, record.width, record.address - P2SB, record.value});
        }
    }
    return accesses;
}

void ExpectAccesses(const std::vector<P2sbAccess>& actual,
                    const std::vector<P2sbAccess>& expected) {
    // A fatal assertion leaves only this helper, not the calling test. It must come first, since
    // the loop indexes `actual` by the length of `expected`.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "P2SB access " << i);
        EXPECT_EQ(actual[i].dir, expected[i].dir);
        EXPECT_EQ(actual[i].width, expected[i].width);
        EXPECT_EQ(actual[i].reg, expected[i].reg);
        EXPECT_EQ(actual[i].value, expected[i].value);
    }
}

constexpr auto R = AccessDir::Read;
constexpr auto W = AccessDir::Write;

// The whole sequence: a vendor id other than 0xFFFF shows the P2SB is visible, and bit 0 of 0xD8
// clear shows the interface is idle. Then come the address, the opcode in the high byte of 0xD8,
// the byte enables in the top nibble of 0xDA, and the data. Writing bit 0 of 0xD8 starts the
// message, so it has to follow all of these; the last read finds the bit clear again.
TEST(SendSidebandMessage, WritesTheLockRegisterThroughTheMessageInterface) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    const uint32_t data = 0x00000600;
    uint8_t response = 0xEE;
    EXPECT_EQ(SendSidebandMessage(0xAE, 0x0090, &data, &response), STATUS_SUCCESS);
    EXPECT_EQ(response, 0);
    ExpectAccesses(P2sbAccesses(powered.AccessesFrom(start)), {{R, 16, 0x00, 0x8086},
                                                               {R, 16, 0xD8, 0x0000},
                                                               {W, 32, 0xD0, 0xAE000090},
                                                               {W, 32, 0xDC, 0x00000000},
                                                               {R, 16, 0xD8, 0x0000},
                                                               {W, 16, 0xD8, 0x1300},
                                                               {W, 16, 0xDA, 0xF000},
                                                               {W, 32, 0xD4, 0x00000600},
                                                               {R, 16, 0xD8, 0x1300},
                                                               {W, 16, 0xD8, 0x1301},
                                                               {R, 16, 0xD8, 0x1300}});
    const auto& messages = powered.board.models().p2sb().messages().Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The model takes the message apart again: 0xAE000090 in 0xD0 is port 0xAE in the top byte and
    // offset 0x90 in the low 16 bits.
    EXPECT_EQ(messages[0].portId, 0xAE);
    EXPECT_EQ(messages[0].offset, 0x90u);
    EXPECT_EQ(messages[0].opcode, 0x13);
    EXPECT_EQ(messages[0].byteEnables, 0xF);
    // Group 2's configuration lock register, which the sideband window cannot write.
    EXPECT_EQ(powered.board.models().gpio().community(0xAE)->Get(0x90, 32), 0x600u);
}

TEST(SendSidebandMessage, OffsetAboveSixteenBitsGoesToTheExtendedAddress) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    const uint32_t data = 1;
    uint8_t response = 0;
    // The offset splits at bit 16: 0x7890 goes into 0xD0 under the port, and 0x123456 into 0xDC.
    // The message itself fails, but the address has been written by then.
    EXPECT_EQ(SendSidebandMessage(0xAF, 0x0012'3456'7890ull, &data, &response),
              STATUS_DEVICE_ERROR);
    const auto accesses = P2sbAccesses(powered.AccessesFrom(start));
    ASSERT_GE(accesses.size(), 4u);
    EXPECT_EQ(accesses[2].value, 0xAF007890u);
    EXPECT_EQ(accesses[3].value, 0x00123456u);
}

TEST(SendSidebandMessage, RefusedMessageIsADeviceErrorWithItsResponse) {
    PoweredBoard powered;
    const uint32_t data = 1;
    uint8_t response = 0;
    // The LPC port takes no GPIO lock messages.
    EXPECT_EQ(SendSidebandMessage(0xC7, 0x0090, &data, &response), STATUS_DEVICE_ERROR);
    // A refused message still delivers its response, unlike a stuck interface, which leaves the
    // caller's byte as it was.
    EXPECT_EQ(response, 1);
}

TEST(SendSidebandMessage, HiddenP2sbIsRevealedForTheMessageAndHiddenAgain) {
    PoweredBoard powered(WithP2sb(true, false));
    const uint64_t start = powered.AccessCount();
    const uint32_t data = 0x1;
    uint8_t response = 0xEE;
    EXPECT_EQ(SendSidebandMessage(0xAD, 0x0094, &data, &response), STATUS_SUCCESS);
    const auto accesses = P2sbAccesses(powered.AccessesFrom(start));
    ASSERT_GE(accesses.size(), 3u);
    // A hidden P2SB reads as all ones, and that is the cue to write 0 to register 0xE1 before
    // anything else. The closing write of 1 must be the last access, as the registers cannot be
    // reached once it is hidden.
    EXPECT_EQ(accesses[0].value, 0xFFFFu);
    EXPECT_EQ(accesses[1].dir, W);
    EXPECT_EQ(accesses[1].reg, 0xE1u);
    EXPECT_EQ(accesses[1].value, 0u);
    EXPECT_EQ(accesses.back().dir, W);
    EXPECT_EQ(accesses.back().reg, 0xE1u);
    EXPECT_EQ(accesses.back().value, 1u);
    EXPECT_TRUE(powered.board.models().p2sb().Hidden());
    EXPECT_EQ(powered.board.models().gpio().community(0xAD)->Get(0x94, 32), 1u);
}

TEST(SendSidebandMessage, StuckInterfaceGivesUpAfterThePollLimitAndHidesTheP2sbAgain) {
    PoweredBoard powered(WithP2sb(true, true));
    const uint64_t start = powered.AccessCount();
    const uint32_t data = 0x1;
    uint8_t response = 0xEE;
    EXPECT_EQ(SendSidebandMessage(0xAF, 0x0090, &data, &response), STATUS_DEVICE_ERROR);
    // The vendor id, the reveal, every busy poll and the hide; nothing is sent.
    EXPECT_EQ(powered.AccessCount() - start, SIDEBAND_BUSY_POLL_LIMIT + 3);
    EXPECT_EQ(response, 0xEE) << "no response without a message";
    EXPECT_TRUE(powered.board.models().p2sb().Hidden());
    EXPECT_TRUE(powered.board.models().p2sb().messages().Messages().empty());
}

// One lock request and where it must land. `single` chooses the inputs: `padId` when true,
// `groupId` and `mask` when false, and the rows leave the unused ones at 0.
struct LockCase {
    const char* name;
    GpioLockKind kind;
    uint32_t groupId;
    uint32_t mask;
    uint32_t padId;
    bool single;
    uint8_t port;
    uint32_t lockRegister;
    uint32_t locked; // the lock register afterwards
};

// A community's lock registers start at 0x90 with 8 bytes per group, configuration first and
// output 4 bytes on. Group 1 is the second in port 0xAF, so its output lock is 0x90 + 8 + 4 =
// 0x9C, and pad 0x17 is bit 23.
const LockCase LOCK_CASES[] = {
    {"ConfigGroup", GpioLockKind::Configuration, 0x103, 0x00F00001, 0, false, 0xAE, 0x98,
     0x00F00001},
    {"OutputGroup", GpioLockKind::Output, 0x109, 0x00000800, 0, false, 0xAD, 0x94, 0x00000800},
    {"ConfigPad", GpioLockKind::Configuration, 0, 0, 0x01080006, true, 0xAC, 0x90, 1u << 6},
    {"OutputPad", GpioLockKind::Output, 0, 0, 0x01010017, true, 0xAF, 0x9C, 1u << 23},
};

class LockGpioPadsCase : public testing::TestWithParam<LockCase> {};

INSTANTIATE_TEST_SUITE_P(Kinds, LockGpioPadsCase, testing::ValuesIn(LOCK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LockGpioPadsCase, SetsTheLockBitsOnTopOfThoseAlreadySet) {
    const LockCase& c = GetParam();
    PoweredBoard powered;
    vboard::GpioCommunity& community = *powered.board.models().gpio().community(c.port);
    // Bit 4 is in none of the rows' locks. The message writes the whole register, so the bit
    // survives only if the old value is read and merged in.
    community.Set(c.lockRegister, 32, 0x00000010);
    EXPECT_EQ(LockGpioPads(c.kind, c.groupId, c.mask, c.padId, c.single), STATUS_SUCCESS);
    EXPECT_EQ(community.Get(c.lockRegister, 32), c.locked | 0x10);
    const auto& messages = powered.board.models().p2sb().messages().Messages();
    // A single message means that the old lock value was not fetched by a message of its own.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].portId, c.port);
    EXPECT_EQ(messages[0].offset, c.lockRegister);
}

// There is no mask here because the test passes 1 for each row, so an empty mask cannot be the
// cause of a rejection.
struct RejectedLock {
    GpioLockKind kind;
    uint32_t groupId;
    uint32_t padId;
    bool single;
};

TEST(LockGpioPads, GroupOrPadThePchLacksIsRejectedBeforeAnyMessage) {
    const RejectedLock cases[] = {
        {GpioLockKind::Configuration, 0x10A, 0, false},     // group index 10
        {GpioLockKind::Configuration, 0, 0x010A0000, true}, // pad of group index 10
        {GpioLockKind::Output, 0, 0x0108000B, true},        // pad 11 of an 11-pad group
        {static_cast<GpioLockKind>(6), 0x100, 0, false},    // no such lock
    };
    // One board serves all the rows, so the empty message list at the end covers every one of
    // them.
    PoweredBoard powered;
    for (const RejectedLock& c : cases) {
        EXPECT_EQ(LockGpioPads(c.kind, c.groupId, 1, c.padId, c.single), STATUS_INVALID_PARAMETER);
    }
    EXPECT_TRUE(powered.board.models().p2sb().messages().Messages().empty());
}

} // namespace
