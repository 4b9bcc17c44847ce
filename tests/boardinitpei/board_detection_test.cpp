// Board identification from the FRU EEPROM: the product names and how they match, the default
// board, malformed EEPROMs that must not push the read past its buffer, the controller's set-up
// and restore around the read, and a controller that never becomes idle.
#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "devices/SmbusHostController.h"
#include "identification/BoardDetection.h"
#include "identification/FruProductName.h"
#include "identification/FruSmbus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::FruScenario;
using vboard::Scenario;
using vboard::TraceRecord;

// Device 31, function 4 in memory-mapped configuration space: 0xE0000000 + (31 << 15) + (4 << 12).
constexpr uint32_t SMBUS_CONFIG = 0xE00FC000;

// Replaces the EEPROM description alone; the rest of the board stays as in the default scenario.
Scenario WithFru(FruScenario fru) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.fru = std::move(fru);
    return scenario;
}

// The manufacturer's length decides where the product name starts, so a case can move the name by
// passing a longer manufacturer.
FruScenario Named(std::string product, std::string manufacturer = "Vexel") {
    FruScenario fru;
    fru.product = std::move(product);
    fru.manufacturer = std::move(manufacturer);
    return fru;
}

// An erased EEPROM with `bytes` placed at their offsets.
FruScenario Raw(std::initializer_list<std::pair<uint8_t, std::vector<uint8_t>>> bytes) {
    std::vector<uint8_t> image(256, 0xFF);
    for (const auto& [offset, data] : bytes) {
        for (size_t i = 0; i < data.size(); ++i) {
            // Data running past the last byte continues at offset 0, as two bytes placed at 0xFF
            // would land at 0xFF and 0x00. Without the modulo the write would leave the image.
            image[(offset + i) % 256] = data[i];
        }
    }
    FruScenario fru;
    fru.raw = image;
    return fru;
}

FruScenario Absent() {
    FruScenario fru;
    fru.present = false;
    return fru;
}

// No terminating zero is added: a FRU field carries its length in the byte before it.
std::vector<uint8_t> Text(const std::string& text) {
    return {text.begin(), text.end()};
}

// The two flags are separate because there are three outcomes: a name that matches a row, a name
// that is read but matches none (post code expected), and a name that could not be read at all
// (default board without a post code).
struct DetectionCase {
    const char* what;
    FruScenario fru;
    uint16_t boardId;
    uint8_t boardSku;
    bool matched;
    bool unmatchedPostCode;
};

// The low six bits of a length byte are the count, so 0xC8 means 8 bytes and 0xCA means 10, the
// length of "Pellun ULT". In the last row, area 0x10 * 8 = 0x80 holds erased bytes: the
// manufacturer length 0xFF counts as 63, which puts the name length at 0x80 + 7 + 63 = 0xC6, also
// 0xFF. The name is then read as a run of 0xFF and matches nothing.
const DetectionCase DETECTION_CASES[] = {
    {"mini Pellun ULT", Named("mini Pellun ULT"), 0x57, 2, true, false},
    {"Pellun ULT", Named("Pellun ULT"), 0x56, 2, true, false},
    {"Pellun A0", Named("Pellun A0"), 0x55, 2, true, false},
    {"Pellun X0", Named("Pellun X0"), 0x54, 2, true, false},
    {"OsterValley", Named("OsterValley"), 0x58, 1, true, false},
    {"a longer name matches its prefix row", Named("Pellun ULT rev B"), 0x56, 2, true, false},
    {"one character short", Named("Pellun UL"), 0x42, 1, false, true},
    {"case matters", Named("PELLUN ULT"), 0x42, 1, false, true},
    {"empty name", Named(""), 0x42, 1, false, true},
    {"20-byte manufacturer skipped", Named("Pellun A0", "Vexel Technologies A"), 0x55, 2, true,
     false},
    {"name of 40 bytes", Named("Pellun X0" + std::string(31, '*')), 0x54, 2, true, false},
    {"no EEPROM", Absent(), 0x42, 1, false, false},
    {"common header byte 3 is 0", Raw({{0, {0x01, 0x00, 0x00, 0x00}}}), 0x42, 1, false, false},
    // Board area at 0xF8: the manufacturer length byte at 0xFE, the name length byte past 255
    // at 0x07 and the name from 0x08.
    {"offsets wrap past 255",
     Raw({{3, {0x1F}}, {0xFE, {0xC8}}, {0x07, {0xCA}}, {0x08, Text("Pellun ULT")}}), 0x56, 2, true,
     false},
    {"name length 63 is cut to the buffer",
     Raw({{3, {0x01}}, {14, {0xC0}}, {15, {0xFF}}, {16, Text("Pellun X0" + std::string(54, '#'))}}),
     0x54, 2, true, false},
    {"board area points at erased bytes", Raw({{3, {0x10}}}), 0x42, 1, false, true},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// DetectionCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const DetectionCase& c, std::ostream* out) {
    *out << c.what;
}

class BoardDetection : public testing::TestWithParam<DetectionCase> {};

// GoogleTest does not accept spaces in parameter names, so the row index is used instead of the
// description. Inserting a row renumbers the cases after it; SCOPED_TRACE still reports which one
// failed.
INSTANTIATE_TEST_SUITE_P(Names, BoardDetection, testing::ValuesIn(DETECTION_CASES),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_P(BoardDetection, FillsTheRecordFromTheMatchedRowOrTakesTheDefaultBoard) {
    const DetectionCase& c = GetParam();
    SCOPED_TRACE(c.what);
    PoweredBoard powered(WithFru(c.fru));
    PlatformInfo record;
    // The 0xEE fill shows which fields DetectBoard writes: one it leaves alone still reads 0xEE
    // afterwards.
    std::memset(&record, 0xEE, sizeof(record));
    // Starts as pending so that the clearing on a match can be seen; taking the default board
    // leaves it at 1.
    record.BoardIdPending = 1;
    DetectBoard(&record);

    EXPECT_EQ(record.Revision, 1);
    EXPECT_EQ(record.BoardId, c.boardId);
    EXPECT_EQ(record.BoardSku, c.boardSku);
    EXPECT_EQ(record.BoardIdPending, c.matched ? 0 : 1);
    EXPECT_EQ(record.BoardRev, c.matched ? 0 : 0xEE);
    EXPECT_EQ(record.Reserved9, c.matched ? 0 : 0xEE);
    // Console selection owns these.
    EXPECT_EQ(record.PlatformFlavor, 0xEE);
    EXPECT_EQ(record.BoardType, 0xEE);
    EXPECT_EQ(record.Reserved7, 0xEE);
    // Comparing whole vectors also rejects a repeated 0xBD40 or another post code.
    EXPECT_EQ(powered.board.models().PostCodes(),
              c.unmatchedPostCode ? std::vector<uint16_t>{0xBD40} : std::vector<uint16_t>{});
    EXPECT_FALSE(powered.board.models().smbusHost().Running())
        << "the SMBus is left to its next user with no transaction under way";
}

TEST_P(BoardDetection, ReadsOnlyTheFourFieldsWithinTheNameBuffer) {
    const DetectionCase& c = GetParam();
    SCOPED_TRACE(c.what);
    PoweredBoard powered(WithFru(c.fru));
    // Eight guard bytes lie on either side of the name buffer. Their 0xCC differs from the zeroed
    // buffer and from the erased 0xFF, so a stray write of either shows up.
    std::array<uint8_t, 8 + FRU_NAME_BUFFER_SIZE + 8> guarded;
    guarded.fill(0xCC);
    uint8_t* name = guarded.data() + 8;
    std::memset(name, 0, FRU_NAME_BUFFER_SIZE);
    (void)ReadFruProductName(name); // this test looks only at the bytes around the buffer

    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(guarded[i], 0xCC) << "below the buffer, byte " << i;
        EXPECT_EQ(guarded[8 + FRU_NAME_BUFFER_SIZE + i], 0xCC) << "above the buffer, byte " << i;
    }
    const auto& reads = powered.board.models().smbusHost().Transactions();
    // The walk reads header byte 3, the manufacturer length, the name length and the name. It is
    // shorter when the EEPROM does not answer, when header byte 3 is 0 or when the name is empty,
    // so the offsets are checked after four reads.
    ASSERT_LE(reads.size(), 4u);
    if (reads.size() == 4) {
        const auto& image = powered.board.models().fruEeprom().Contents();
        // Recomputes the expected offsets from the image, cut to eight bits as the EEPROM
        // addresses are. For the wrapping case 0x1F * 8 = 0xF8, the manufacturer length at 0xFE is
        // 8, and 0xF8 + 7 + 8 = 0x107 becomes 0x07.
        const uint8_t area = static_cast<uint8_t>(image[3] * 8);
        const uint8_t product = static_cast<uint8_t>(area + 7 + (image[uint8_t(area + 6)] & 0x3F));
        EXPECT_EQ(reads[1].command, uint8_t(area + 6));
        EXPECT_EQ(reads[2].command, product);
        EXPECT_EQ(reads[3].command, uint8_t(product + 1));
        // A length of 63 is capped at the buffer size, which is also the number of bytes the host
        // may then fetch.
        const size_t length = std::min<size_t>(image[product] & 0x3F, FRU_NAME_BUFFER_SIZE);
        if (length > 0) {
            EXPECT_EQ(reads[3].bytesRead.size(), length) << "no byte past the name is taken";
        }
        EXPECT_EQ(std::memcmp(name, reads[3].bytesRead.data(), length), 0);
        for (size_t i = length; i < FRU_NAME_BUFFER_SIZE; ++i) {
            EXPECT_EQ(name[i], 0) << "the rest of the buffer stays zero, byte " << i;
        }
    }
    for (const auto& read : reads) {
        EXPECT_EQ(read.address, 0x57);
    }
}

std::vector<TraceRecord> SmbusConfigAccesses(const std::vector<TraceRecord>& trace) {
    std::vector<TraceRecord> selected;
    for (const TraceRecord& record : trace) {
        // One comparison covers both ends of the 4 KiB window, because an address below the base
        // wraps to a large unsigned value. The kind is tested too, since port accesses record
        // their port number in the same address field.
        if (record.kind == AccessKind::Mem && record.address - SMBUS_CONFIG < 0x1000) {
            selected.push_back(record);
        }
    }
    return selected;
}

// One expected configuration access; reg is an offset from SMBUS_CONFIG.
struct ConfigAccess {
    AccessDir dir;
    unsigned width;
    uint32_t reg;
    uint64_t value;
};

TEST(FruControllerSetUp, PlacesTheControllerAndLeavesBothEnablesClearedAfterwards) {
    PoweredBoard powered;
    auto& bus = powered.board.bus();
    // Gives the controller a foreign base and set enables, so that what the read saves, changes
    // and puts back can be told apart. Bit 0 of the base register reads as 1, hence 0xF040 comes
    // back as 0xF041.
    bus.MemWrite(SMBUS_CONFIG + 0x20, 32, 0x0000F040);
    bus.MemWrite(SMBUS_CONFIG + 0x04, 8, 0x01);
    bus.MemWrite(SMBUS_CONFIG + 0x40, 8, 0x07);
    // Taken after the seeding writes so that they stay out of the compared trace.
    const uint64_t start = powered.AccessCount();
    uint8_t name[FRU_NAME_BUFFER_SIZE] = {};
    EXPECT_EQ(ReadFruProductName(name), STATUS_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), "mini Pellun ULT");

    // The old base is read before 0xEFA0 replaces it. Register 0x40 goes from 0x07 to 0x01, so its
    // other bits are dropped rather than kept. Afterwards the enable in 0x04 is cleared before the
    // old base returns, and 0x40 is cleared last. The base is restored, but the enables end at 0
    // even though they were set at the start.
    const std::vector<ConfigAccess> expected = {
        {AccessDir::Read, 32, 0x20, 0x0000F041},  {AccessDir::Write, 16, 0x20, 0xEFA0},
        {AccessDir::Read, 8, 0x04, 0x01},         {AccessDir::Write, 8, 0x04, 0x01},
        {AccessDir::Read, 8, 0x40, 0x07},         {AccessDir::Write, 8, 0x40, 0x01},
        {AccessDir::Read, 8, 0x04, 0x01},         {AccessDir::Write, 8, 0x04, 0x00},
        {AccessDir::Write, 32, 0x20, 0x0000F041}, {AccessDir::Read, 8, 0x40, 0x01},
        {AccessDir::Write, 8, 0x40, 0x00},
    };
    const auto accesses = SmbusConfigAccesses(powered.AccessesFrom(start));
    ASSERT_EQ(accesses.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accesses[i].dir, expected[i].dir);
        EXPECT_EQ(accesses[i].width, expected[i].width);
        EXPECT_EQ(accesses[i].address, SMBUS_CONFIG + expected[i].reg);
        EXPECT_EQ(accesses[i].value, expected[i].value);
    }
    // This read is not part of the comparison, because the accesses were copied out before it.
    // With the enable in 0x04 cleared the controller decodes no ports, so it has no host base
    // although the register holds one.
    EXPECT_EQ(bus.MemRead(SMBUS_CONFIG + 0x20, 32), 0x0000F041u);
    EXPECT_FALSE(powered.board.models().smbus().HostBase().has_value());
}

struct PortAccess {
    AccessDir dir;
    uint16_t port;
    uint8_t value;
};

// The base and enables ReadFruProductName would program, without the FRU walk around them.
void PlaceController(PoweredBoard& powered) {
    // SmbusI2cRead touches nothing but the host's ports, so a test that calls it directly has to
    // place the controller first.
    auto& bus = powered.board.bus();
    bus.MemWrite(SMBUS_CONFIG + 0x20, 16, FRU_SMBUS_IO_BASE);
    bus.MemWrite(SMBUS_CONFIG + 0x04, 8, 0x01);
    bus.MemWrite(SMBUS_CONFIG + 0x40, 8, 0x01);
}

TEST(SmbusI2cRead, OneByteIsOneHandshakeOnTheHostRegisters) {
    PoweredBoard powered;
    PlaceController(powered);
    const uint64_t start = powered.AccessCount();
    uint8_t byte = 0;
    EXPECT_EQ(SmbusI2cRead(3, 1, &byte), STATUS_SUCCESS);
    // Offset 3 holds the board area's position in units of 8 bytes; 1 puts the area at offset 8.
    EXPECT_EQ(byte, 0x01);

    // 0xEFA4 takes the address shifted left with the read bit set: 0x57 * 2 + 1 = 0xAF. The start
    // is 0x58, which is 0x18 with 0x40 added. Once the byte has been taken from 0xEFA7, the
    // last-byte mark turns 0x18 into 0x38 before 0x80 is written to the status port; in the other
    // order the host could go on to fetch another byte.
    const std::vector<PortAccess> expected = {
        {AccessDir::Write, 0xEFA5, 0x00}, {AccessDir::Write, 0xEFA6, 0x00},
        {AccessDir::Write, 0xEFA7, 0x00}, {AccessDir::Read, 0xEFA0, 0x00},
        {AccessDir::Write, 0xEFAD, 0x00}, {AccessDir::Read, 0xEFA2, 0x00},
        {AccessDir::Write, 0xEFA4, 0xAF}, {AccessDir::Write, 0xEFA6, 0x03},
        {AccessDir::Write, 0xEFA2, 0x58}, {AccessDir::Read, 0xEFA0, 0x81},
        {AccessDir::Read, 0xEFA0, 0x81},  {AccessDir::Read, 0xEFA7, 0x01},
        {AccessDir::Read, 0xEFA2, 0x18},  {AccessDir::Write, 0xEFA2, 0x38},
        {AccessDir::Write, 0xEFA0, 0x80}, {AccessDir::Write, 0xEFA0, 0xFF},
    };
    const auto accesses = powered.AccessesFrom(start);
    // The exact count matters as much as the values: an extra poll or a missing status clear
    // changes it.
    ASSERT_EQ(accesses.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accesses[i].kind, AccessKind::Io);
        EXPECT_EQ(accesses[i].width, 8);
        EXPECT_EQ(accesses[i].dir, expected[i].dir);
        EXPECT_EQ(accesses[i].address, expected[i].port);
        EXPECT_EQ(accesses[i].value, expected[i].value);
    }
}

// An I2C read ends only when the host marks its last byte: a read of no bytes (an empty product
// name) would start a transaction nothing ends.
TEST(SmbusI2cRead, ReadingNoBytesStartsNoTransaction) {
    PoweredBoard powered;
    PlaceController(powered);
    const uint64_t start = powered.AccessCount();
    // A marker value, so that a store into the buffer would be noticed although the call reports
    // success.
    uint8_t byte = 0x5A;
    EXPECT_EQ(SmbusI2cRead(3, 0, &byte), STATUS_SUCCESS);
    EXPECT_EQ(byte, 0x5A);
    EXPECT_TRUE(powered.AccessesFrom(start).empty());
    EXPECT_FALSE(powered.board.models().smbusHost().Running());
    EXPECT_TRUE(powered.board.models().smbusHost().Transactions().empty());
}

TEST(SmbusI2cRead, NoAcknowledgeIsADeviceErrorThatTheNextReadClearsFirst) {
    PoweredBoard powered(WithFru(Absent()));
    PlaceController(powered);
    uint8_t byte = 0x5A;
    EXPECT_EQ(SmbusI2cRead(3, 1, &byte), STATUS_DEVICE_ERROR);
    EXPECT_EQ(byte, 0x5A);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(SmbusI2cRead(3, 1, &byte), STATUS_DEVICE_ERROR);
    const auto accesses = powered.AccessesFrom(start);
    // Guards the two indexed checks below. Index 3 is the first status read, after the three
    // register writes that open a read.
    ASSERT_GE(accesses.size(), 5u);
    EXPECT_EQ(accesses[3].value, 0x04u) << "the first status read finds the device error";
    EXPECT_EQ(accesses[4].dir, AccessDir::Write);
    EXPECT_EQ(accesses[4].value, 0xFFu) << "and clears it before the next start";
}

TEST(SmbusI2cRead, AControllerThatNeverBecomesIdleTimesOutAfterTheBoundedWait) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.smbusStuckBusy = true;
    PoweredBoard powered(scenario);
    PlaceController(powered);
    // Time is taken from the board's virtual clock, the one the polling stalls advance.
    const uint64_t startNs = powered.board.clock().Now();
    uint8_t byte = 0x5A;
    EXPECT_EQ(SmbusI2cRead(3, 1, &byte), STATUS_TIMEOUT);
    EXPECT_EQ(byte, 0x5A);
    // The bound is a number of status reads, so it must be met exactly; no start may follow once
    // it runs out.
    EXPECT_EQ(powered.board.models().smbusHost().StuckBusyReads(), SMBUS_POLL_LIMIT);
    EXPECT_TRUE(powered.board.models().smbusHost().Transactions().empty());
    // Each attempt stalls 10 us of virtual time.
    EXPECT_GE(powered.board.clock().Now() - startNs, uint64_t{SMBUS_POLL_LIMIT} * 10'000);
}

// An empty product name is read without a transaction, so the controller stays free for the next.
TEST(SmbusI2cRead, AnEmptyProductNameLeavesTheBusFree) {
    // An empty name counts as a successful read. That is why DetectBoard reports it as an
    // unmatched name, with the post code, and not as a missing EEPROM.
    PoweredBoard empty(WithFru(Named("")));
    uint8_t name[FRU_NAME_BUFFER_SIZE] = {};
    EXPECT_EQ(ReadFruProductName(name), STATUS_SUCCESS);
    const auto& host = empty.board.models().smbusHost();
    EXPECT_EQ(host.Transactions().size(), 3u) << "header, manufacturer and name lengths";
    EXPECT_FALSE(host.Running());
    EXPECT_EQ(name[0], 0);
}

// A target that stops handing out bytes: the byte whose wait runs out ends the read as a time-out
// after one bound, and it and the bytes after it keep what the buffer held; the hung bus then holds
// the next read off.
TEST(SmbusI2cRead, AByteThatNeverArrivesEndsTheReadAsATimeOutAfterOneWait) {
    Scenario scenario = vboard::DefaultScenario();
    // The target hands out one byte and then no more, so the wait for the second byte is the one
    // that runs out.
    scenario.smbusByteDoneLimit = 1;
    PoweredBoard powered(scenario);
    PlaceController(powered);
    // Four different markers, so a byte stored at the wrong index would be recognised.
    std::array<uint8_t, 4> bytes = {0xA5, 0x5A, 0x5B, 0x5C};
    const uint64_t readNs = powered.board.clock().Now();
    EXPECT_EQ(SmbusI2cRead(0, 4, bytes.data()), STATUS_TIMEOUT);
    EXPECT_EQ(bytes[0], 0x01) << "the common header's format version";
    EXPECT_EQ(bytes[1], 0x5A) << "the byte that never came keeps the buffer's value";
    EXPECT_EQ(bytes[2], 0x5B);
    EXPECT_EQ(bytes[3], 0x5C);
    // The second byte's wait ran its full bound, 10 us of virtual time per attempt, and no byte
    // after it was waited for.
    const uint64_t readTakenNs = powered.board.clock().Now() - readNs;
    EXPECT_GE(readTakenNs, uint64_t{SMBUS_POLL_LIMIT} * 10'000);
    // Waiting for each of the three missing bytes would take at least three bounds, so staying
    // under two shows that the read ended at the first one.
    EXPECT_LT(readTakenNs, uint64_t{SMBUS_POLL_LIMIT} * 2 * 10'000);
    const uint64_t startNs = powered.board.clock().Now();
    uint8_t byte = 0x77;
    EXPECT_EQ(SmbusI2cRead(3, 1, &byte), STATUS_TIMEOUT);
    EXPECT_EQ(byte, 0x77);
    EXPECT_GE(powered.board.clock().Now() - startNs, uint64_t{SMBUS_POLL_LIMIT} * 10'000);
}

} // namespace
