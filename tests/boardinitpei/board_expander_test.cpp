// The I2C GPIO expanders on the powered board: the bytes each board's pin table sends, the
// expanders' registers afterwards, the controller's programming, and the faults: an absent
// controller, an expander that does not acknowledge, a controller that never reports disabled and
// a BAR placed above 4 GiB.
#include "GpioTestSupport.h"
#include "core/HwAccess.h"
#include "core/TscTimeBase.h"
#include "gpio/BoardExpander.h"
#include "gpio/I2cDriver.h"
#include "scenario/TraceMatch.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Default base of controller 4; the defaults lie 0x2000 apart from 0xFE020000, so 0xFE020000 + 4 *
// 0x2000.
constexpr uint32_t I2C4 = 0xFE028000;
constexpr uint32_t I2C4_CONFIG = 0xE00CA000; // device 25, function 2

// A record as it would be after detection, with the fields the expander code does not need left at
// zero.
PlatformInfo Board(uint16_t boardId) {
    PlatformInfo record{};
    record.Revision = PLATFORM_INFO_REVISION;
    record.BoardId = boardId;
    return record;
}

// The list holds the I2C addresses that acknowledge; present applies to the controller itself, so
// expanders can exist behind an absent one.
vboard::Scenario WithI2c(bool present, std::vector<uint8_t> expanders) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.i2c.present = present;
    scenario.i2c.expanders = std::move(expanders);
    return scenario;
}

// The address must be one of the scenario's expanders. The reference points into the board and is
// valid only while that board lives.
const vboard::I2cExpander& Expander(PoweredBoard& powered, uint8_t address) {
    return *powered.board.models().gpio().expanders().at(address);
}

// The log grows over the life of the board and includes transfers that were not acknowledged, so
// counts cover the calls made so far and not just the latest.
const std::vector<vboard::I2cTransaction>& Transfers(PoweredBoard& powered) {
    return powered.board.models().gpio().i2c().host().Transactions();
}

TEST(ConfigureBoardExpander, BoardTenSendsItsPinTableAsSixWrites) {
    PoweredBoard powered;
    const PlatformInfo record = Board(10);
    EXPECT_EQ(ConfigureBoardExpander(&record), STATUS_SUCCESS);
    // Each expander gets its output word, then polarity, then configuration, so a pin's level is
    // already latched when the pin turns into an output. The three data bytes go lowest first:
    // 0xE0, 0x8C, 0x08 form the configuration word 0x088CE0, in which a set bit is an input.
    const std::pair<uint8_t, Bytes> expected[] = {
        {0x22, {0x84, 0xFF, 0xFF, 0xFF}}, {0x22, {0x88, 0x00, 0x00, 0x00}},
        {0x22, {0x8C, 0xE0, 0x8C, 0x08}}, {0x23, {0x84, 0xFF, 0x0F, 0x00}},
        {0x23, {0x88, 0x00, 0x00, 0x00}}, {0x23, {0x8C, 0x00, 0xF0, 0xFF}}};
    const auto& transfers = Transfers(powered);
    ASSERT_EQ(transfers.size(), std::size(expected));
    for (size_t i = 0; i < transfers.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "transfer " << i);
        EXPECT_EQ(transfers[i].address, expected[i].first);
        EXPECT_EQ(transfers[i].bytes, expected[i].second);
        EXPECT_TRUE(transfers[i].acknowledged);
        EXPECT_TRUE(transfers[i].stopped);
    }
    EXPECT_EQ(Expander(powered, 0x22).Output(), 0xFFFFFFu);
    EXPECT_EQ(Expander(powered, 0x22).Configuration(), 0x088CE0u);
    EXPECT_EQ(Expander(powered, 0x23).Output(), 0x000FFFu);
    EXPECT_EQ(Expander(powered, 0x23).Polarity(), 0u);
    // No entry names pins 12 to 23 of the second expander: inputs, output latch low.
    EXPECT_EQ(Expander(powered, 0x23).Configuration() & 0xFFF000, 0xFFF000u);
    EXPECT_EQ(Expander(powered, 0x23).Output() & 0xFFF000, 0u);
    // Each write disables the controller when it is done, so nothing stays enabled after the last
    // one.
    EXPECT_FALSE(powered.board.models().gpio().i2c().host().Enabled());
}

class CommonPinTableBoard : public testing::TestWithParam<uint16_t> {};
INSTANTIATE_TEST_SUITE_P(BoardIds, CommonPinTableBoard, testing::Values(4, 5, 11, 12, 20, 27));

// These boards share one table. Its configuration of expander 0x22 equals board 10's, but the
// output levels differ, and on 0x23 it drives 8 pins where board 10 drives 12.
TEST_P(CommonPinTableBoard, GetsTheCommonExpanderWords) {
    PoweredBoard powered;
    const PlatformInfo record = Board(GetParam());
    EXPECT_EQ(ConfigureBoardExpander(&record), STATUS_SUCCESS);
    EXPECT_EQ(Transfers(powered).size(), 6u);
    EXPECT_EQ(Expander(powered, 0x22).Output(), 0xDFBEF7u);
    EXPECT_EQ(Expander(powered, 0x22).Configuration(), 0x088CE0u);
    EXPECT_EQ(Expander(powered, 0x22).Polarity(), 0u);
    EXPECT_EQ(Expander(powered, 0x23).Output(), 0x0000FFu);
    EXPECT_EQ(Expander(powered, 0x23).Configuration(), 0xFFFF00u);
}

TEST(ConfigureBoardExpander, BoardsWithoutExpandersMakeNoAccess) {
    PoweredBoard powered;
    // Covers the default board, the boards found by name, and ids next to those with a table: 3,
    // 9, 13 and 26 would be caught by a range check that is off by one. Not even the controller's
    // id may be read for them.
    for (const uint16_t boardId : {0x42, 0x54, 0x55, 0x56, 0x57, 0x58, 3, 9, 13, 26}) {
        const uint64_t start = powered.AccessCount();
        const PlatformInfo record = Board(boardId);
        EXPECT_EQ(ConfigureBoardExpander(&record), STATUS_SUCCESS) << boardId;
        EXPECT_EQ(powered.AccessCount(), start) << boardId;
    }
    EXPECT_TRUE(Transfers(powered).empty());
}

// A failed write does not end the walk through the table: all six are tried, and the error is
// still returned at the end.
TEST(ConfigureBoardExpander, AbsentControllerIsADeviceErrorForEveryWrite) {
    PoweredBoard powered(WithI2c(false, {0x22, 0x23}));
    const uint64_t start = powered.AccessCount();
    const PlatformInfo record = Board(10);
    EXPECT_EQ(ConfigureBoardExpander(&record), STATUS_DEVICE_ERROR);
    const auto trace = powered.AccessesFrom(start);
    // Per write: the controller's id (absent: its default base), then its control register.
    ASSERT_EQ(trace.size(), 6u * 2);
    for (size_t i = 0; i < trace.size(); i += 2) {
        EXPECT_TRUE(Matches(trace[i], MemRead(32, I2C4_CONFIG)));
        EXPECT_TRUE(Matches(trace[i + 1], MemRead(32, I2C4)));
        EXPECT_TRUE(trace[i + 1].unclaimed);
    }
    EXPECT_EQ(Expander(powered, 0x22).Configuration(), 0xFFFFFFu) << "power-on state";
}

// BAR0 left unassigned by the boot block: every write is a device error made without a single
// access relative to base 0, where the host controller's registers would land in low memory.
TEST(ConfigureBoardExpander, UnassignedBarIsADeviceErrorWithoutAnAccessBelowIt) {
    PoweredBoard powered;
    powered.board.models().gpio().i2c().Set(0x10, 32, 0x00000004); // 64-bit BAR, no base
    const uint64_t start = powered.AccessCount();
    const PlatformInfo record = Board(10);
    EXPECT_EQ(ConfigureBoardExpander(&record), STATUS_DEVICE_ERROR);
    const auto trace = powered.AccessesFrom(start);
    // Per write only the controller's id and BAR0.
    ASSERT_EQ(trace.size(), 6u * 2);
    // Unlike with the absent controller, the second access is to BAR0 and the control register is
    // never reached. GetSerialIoI2cBase returns 0 here, and that value means there is nothing to
    // drive.
    for (size_t i = 0; i < trace.size(); i += 2) {
        EXPECT_TRUE(Matches(trace[i], MemRead(32, I2C4_CONFIG)));
        EXPECT_TRUE(Matches(trace[i + 1], MemRead(32, I2C4_CONFIG + 0x10)));
    }
    EXPECT_TRUE(Transfers(powered).empty());
}

TEST(ConfigureBoardExpander, ExpanderThatDoesNotAcknowledgeAbortsOnlyItsWrites) {
    PoweredBoard powered(WithI2c(true, {0x22}));
    const PlatformInfo record = Board(10);
    EXPECT_EQ(ConfigureBoardExpander(&record), STATUS_DEVICE_ERROR);
    const auto& transfers = Transfers(powered);
    ASSERT_EQ(transfers.size(), 6u);
    // The writes to 0x22 come first and those to 0x23 after them, so i + 3 is the matching write
    // to the missing expander.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(transfers[i].acknowledged);
        EXPECT_FALSE(transfers[i + 3].acknowledged);
        EXPECT_EQ(transfers[i + 3].address, 0x23);
        EXPECT_TRUE(transfers[i + 3].bytes.empty()) << "the address was not acknowledged";
    }
    EXPECT_EQ(Expander(powered, 0x22).Configuration(), 0x088CE0u);
    vboard::I2cHostController& host = powered.board.models().gpio().i2c().host();
    EXPECT_FALSE(host.Enabled());
    EXPECT_EQ(host.MmioRead(0x2C, 32) & (1u << 6), 0u) << "the abort was cleared";
}

TEST(I2cWrite4, ProgramsTheControllerThenQueuesTheBytesWithAStopOnTheLast) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(I2cWrite4(I2C4, 0x22, {0x84, 0x01, 0x02, 0x03}), STATUS_SUCCESS);
    // The timing registers, the target address 0x22 and the control word are written between the
    // disable and the enable at 0x6C, because the controller accepts a new setup only while it is
    // disabled. The stop travels with the last data byte: 0x200 + 0x03 = 0x203. An entry of found
    // without a value is an access that did not occur in its place.
    const auto found = FindInOrder(
        powered.AccessesFrom(start),
        {MemRead(32, I2C4 + 0x00), MemWrite(32, I2C4 + 0x6C, 0), MemRead(32, I2C4 + 0x40),
         MemRead(32, I2C4 + 0x54), MemWrite(32, I2C4 + 0x7C, 0x001C001C),
         MemWrite(32, I2C4 + 0x14, 0x210), MemWrite(32, I2C4 + 0x18, 0x280),
         MemWrite(32, I2C4 + 0x04, 0x22), MemWrite(32, I2C4 + 0x00, 0x65),
         MemWrite(32, I2C4 + 0x6C, 1), MemRead(32, I2C4 + 0x9C), MemWrite(32, I2C4 + 0x10, 0x84),
         MemWrite(32, I2C4 + 0x10, 0x01), MemWrite(32, I2C4 + 0x10, 0x02),
         MemWrite(32, I2C4 + 0x10, 0x203), MemRead(32, I2C4 + 0x70), MemWrite(32, I2C4 + 0x6C, 0),
         MemRead(32, I2C4 + 0x9C)});
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].has_value()) << "access " << i;
    }
    EXPECT_EQ(Expander(powered, 0x22).Output(), 0x030201u);
}

TEST(GetSerialIoI2cBase, TakesBarZeroOfAnAnsweringControllerElseItsDefault) {
    {
        PoweredBoard absent(WithI2c(false, {}));
        EXPECT_EQ(GetSerialIoI2cBase(4), I2C4);
    }
    PoweredBoard powered;
    EXPECT_EQ(GetSerialIoI2cBase(4), I2C4);
    // Moves the BAR away from the default, since until now both paths returned the same address.
    // The low four bits are type flags and are stripped, leaving 0xFE100000.
    powered.board.models().gpio().i2c().MmioWrite(0x10, 32, 0xFE100004);
    EXPECT_EQ(GetSerialIoI2cBase(4), 0xFE100000u);
    // The board models only controller 4; the others read as absent.
    EXPECT_EQ(GetSerialIoI2cBase(0), 0xFE020000u);
    EXPECT_EQ(GetSerialIoI2cBase(5), 0xFE02A000u);
    EXPECT_EQ(GetSerialIoI2cBase(10), 0xFE034000u);
    // An index past the last controller gives 0, the same value as a controller without a usable
    // base.
    EXPECT_EQ(GetSerialIoI2cBase(SERIAL_IO_I2C_CONTROLLERS), 0u);
}

TEST(I2cWrite4, AControllerThatNeverReportsDisabledIsGivenUpAfterTenMilliseconds) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.i2c.disableStuck = true;
    PoweredBoard powered(scenario);
    // Read before the trace position is taken, so that accesses made while finding the frequency
    // cannot enter the count below.
    const uint64_t frequency = GetTscFrequency();
    const uint64_t start = powered.AccessCount();
    const uint64_t before = ReadTsc();
    // The time-out concerns the disable alone: the expander has already taken the bytes, so this
    // status does not mean that the write was lost.
    EXPECT_EQ(I2cWrite4(I2C4, 0x22, {0x84, 0x01, 0x02, 0x03}), STATUS_TIMEOUT);
    const uint64_t elapsed = ReadTsc() - before;

    // The bytes went out; only the disable never completed.
    ASSERT_EQ(Transfers(powered).size(), 1u);
    EXPECT_TRUE(Transfers(powered)[0].acknowledged);
    EXPECT_TRUE(Transfers(powered)[0].stopped);
    EXPECT_EQ(Expander(powered, 0x22).Output(), 0x030201u);
    // One enable-status read while enabling, then the bounded wait's thousand after the disable.
    const auto accesses = powered.AccessesFrom(start);
    EXPECT_EQ(CountMatching(accesses, MemRead(32, I2C4 + 0x9C)), 1u + 1000u);
    // A thousand polls of 10 us make 10 ms; the upper limit of 20 ms leaves room for the rest of
    // the transfer.
    EXPECT_GE(elapsed, TscTicksForMicroseconds(frequency, 1000 * 10));
    EXPECT_LT(elapsed, TscTicksForMicroseconds(frequency, 20'000));

    // The next write starts afresh and is given up the same way.
    EXPECT_EQ(I2cWrite4(I2C4, 0x22, {0x88, 0x00, 0x00, 0x00}), STATUS_TIMEOUT);
    EXPECT_EQ(Transfers(powered).size(), 2u);
}

struct BarCase {
    const char* what;
    uint32_t bar0;
    uint32_t bar1;
    uint32_t base;      // what GetSerialIoI2cBase returns
    bool upperHalfRead; // the upper half of BAR0 at 0x14 is read
};

// The 4 in the low bits marks a 64-bit BAR, whose upper half is the next register. With a 32-bit
// BAR that register belongs to something else, so its 1 must not count. With no base in the lower
// half the answer is already 0 and the upper half is not read.
const BarCase BAR_CASES[] = {
    {"64-bit BAR below 4 GiB", 0xFE100004, 0, 0xFE100000, true},
    {"64-bit BAR above 4 GiB", 0xFE100004, 0x1, 0, true},
    {"32-bit BAR ignores the next register", 0xFE100000, 0x1, 0xFE100000, false},
    {"unassigned 64-bit BAR", 0x00000004, 0x1, 0, false},
};

TEST(GetSerialIoI2cBase, ABarAboveFourGibHasNoBaseAndIsNeverDriven) {
    for (const BarCase& c : BAR_CASES) {
        SCOPED_TRACE(c.what);
        PoweredBoard powered;
        powered.board.models().gpio().i2c().Set(0x10, 32, c.bar0);
        powered.board.models().gpio().i2c().Set(0x14, 32, c.bar1);
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(GetSerialIoI2cBase(4), c.base);
        EXPECT_EQ(CountMatching(powered.AccessesFrom(start), MemRead(32, I2C4_CONFIG + 0x14)),
                  c.upperHalfRead ? 1u : 0u);
    }
    // The BAR now stands at 0x1FE100000. Cutting it to 32 bits would give 0xFE100000, an address
    // that looks usable, so the loop checks that nothing in that 4 KiB page was touched.
    PoweredBoard powered;
    powered.board.models().gpio().i2c().Set(0x10, 32, 0xFE100004);
    powered.board.models().gpio().i2c().Set(0x14, 32, 0x1);
    const uint64_t start = powered.AccessCount();
    const PlatformInfo record = Board(10);
    EXPECT_EQ(ConfigureBoardExpander(&record), STATUS_DEVICE_ERROR);
    for (const vboard::TraceRecord& access : powered.AccessesFrom(start)) {
        EXPECT_FALSE(access.kind == vboard::AccessKind::Mem && access.address >= 0xFE100000 &&
                     access.address < 0xFE101000)
            << "an access at the truncated base " << std::hex << access.address;
    }
    EXPECT_TRUE(Transfers(powered).empty());
}

} // namespace
