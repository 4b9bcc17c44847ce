// The memory-initialisation services on the host build against the board's models: SPD reads
// with page selection, the SMBus transaction routine, the mailboxes, the RTC, CMOS and fills.
#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "memory/MemoryInitServices.h"
#include "memory/SmbusServices.h"
#include "memory/SpdRead.h"
#include "memorycode/SpdReadExpectation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

// The tests below address the controller's registers as offsets from this port: +0 status, +2
// control, +3 command, +4 slave address and +0xD auxiliary control.
constexpr uint16_t SMBUS_BASE = 0xEFA0;
constexpr uint8_t SPD_ADDRESS = 0xA0; // 7-bit 0x50

// SPD byte i of the test image holds i XOR 0x5A, but for the DRAM type at byte 2.
std::vector<uint8_t> PatternedSpd(uint8_t dramType) {
    // The cast keeps the low byte only, so both 256-byte pages hold the same pattern: bytes 128
    // and 384 are both 0x80 XOR 0x5A = 0xDA. Data alone therefore cannot show which page was read,
    // and the page tests look at the bus transactions as well.
    std::vector<uint8_t> image(512);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i ^ 0x5A);
    }
    // Set after the loop, which would otherwise leave 2 XOR 0x5A = 0x58 here. Code that picks a
    // table or a profile check by DRAM type depends on this byte.
    image[2] = dramType;
    return image;
}

// Replaces the scenario's whole module list with one module, so every other SPD address stays
// unanswered; the tests for missing devices rely on that.
vboard::Scenario WithSpd(std::vector<uint8_t> image) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.memory.spd =
        std::vector<vboard::SpdModuleScenario>{{0, SPD_ADDRESS, std::move(image)}};
    return scenario;
}

// A board whose SMBus controller the PCH initialisation has set up at 0xEFA0.
struct SmbusBoard : PoweredBoard {
    explicit SmbusBoard(vboard::Scenario scenario = WithSpd(PatternedSpd(0x0C)))
        : PoweredBoard(std::move(scenario)) {
        vboard::Bus& bus = board.bus();
        // Configuration space of bus 0, device 31, function 4, which comes to 0xE00FC000. The base
        // goes in at 0x20 before I/O decoding is enabled at 0x04 and the host controller at 0x40,
        // so the ports are never decoded at an unset base.
        constexpr uint32_t CONFIG = 0xE0000000 + (31u << 15) + (4u << 12);
        bus.MemWrite(CONFIG + 0x20, 32, SMBUS_BASE);
        bus.MemWrite(CONFIG + 0x04, 16, 1);
        bus.MemWrite(CONFIG + 0x40, 8, 1);
    }
    const std::vector<vboard::SmbusTransaction>& Transactions() {
        return board.models().smbusHost().Transactions();
    }
};

// Keeps the order of the trace, so element 0 is the first write to the port. Callers use at(0),
// which throws when there was no write and so fails the test instead of reading past the end.
std::vector<TraceRecord> IoWritesTo(const std::vector<TraceRecord>& accesses, uint16_t port) {
    std::vector<TraceRecord> writes;
    for (const TraceRecord& r : accesses) {
        if (r.kind == AccessKind::Io && r.dir == AccessDir::Write && r.address == port) {
            writes.push_back(r);
        }
    }
    return writes;
}

struct RangeCase {
    uint32_t offset;
    uint32_t length;
    StatusCode status;
    size_t transactions; // on the bus, page selections included
};

// A range is accepted when offset + length is at most 511: 509 + 2 = 511 passes, 510 + 2 = 512
// does not, and even the empty range at 512 is refused. 10 + 0xFFFFFFFF wraps to 9 in 32 bits, so
// a check on the sum alone would let it through. Refusals must come before any bus traffic, hence
// their count of 0.
TEST(ReadSpdRange, RefusesRangesReachingByte511AndReadsTheOthers) {
    const RangeCase cases[] = {
        {510, 2, STATUS_DEVICE_ERROR, 0},
        {511, 1, STATUS_DEVICE_ERROR, 0},
        {512, 0, STATUS_DEVICE_ERROR, 0},
        {0, 512, STATUS_DEVICE_ERROR, 0},
        {10, 0xFFFFFFFF, STATUS_DEVICE_ERROR, 0}, // a row whose End lies before its Start
        {509, 2, STATUS_SUCCESS, 3},
        {0, 0, STATUS_SUCCESS, 0},
        {384, 127, STATUS_SUCCESS, 128},
    };
    for (const RangeCase& c : cases) {
        // A new board for each row starts the transaction log at zero, and the unknown page forces
        // a selection. 509+2 thus costs one selection and two reads, 384+127 one and 127, while
        // the empty range at 0 selects nothing.
        SmbusBoard powered;
        std::array<uint8_t, 512> buffer{};
        uint8_t page = SPD_PAGE_UNKNOWN;
        EXPECT_EQ(ReadSpdRange(SPD_ADDRESS, buffer.data(), c.offset, c.length, &page), c.status)
            << c.offset << "+" << c.length;
        EXPECT_EQ(powered.Transactions().size(), c.transactions) << c.offset << "+" << c.length;
    }
}

// Offsets from 256 up lie in page 1, so the selection has to come before the first data byte. The
// page variable is updated for the caller, who passes it to the next call to save a repeated
// selection.
TEST(ReadSpdRange, SelectsPageOneFirstForARangeInIt) {
    SmbusBoard powered;
    std::array<uint8_t, 127> buffer{};
    uint8_t page = SPD_PAGE_UNKNOWN;
    ASSERT_EQ(ReadSpdRange(SPD_ADDRESS, buffer.data(), 384, 127, &page), STATUS_SUCCESS);
    const auto& transactions = powered.Transactions();
    ASSERT_FALSE(transactions.empty());
    EXPECT_EQ(transactions[0].address, 0x37) << "8-bit 0x6E, the set-page-1 command";
    EXPECT_EQ(transactions[0].bytesWritten, std::vector<uint8_t>{0});
    EXPECT_EQ(page, 1);
    const std::vector<uint8_t> image = PatternedSpd(0x0C);
    // Data is stored from the start of the buffer, not at its SPD offset: byte 384 of the image
    // lands in buffer[0].
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), image.begin() + 384));
    EXPECT_EQ(transactions[1].command, 384 & 0xFF) << "the offset within the page";
}

TEST(ReadSpdRange, ReadsByte336TwiceAndKeepsTheSecond) {
    SmbusBoard powered;
    std::array<uint8_t, 3> buffer{};
    // Page 1 is given as already selected, so no selection appears in the log and the four
    // commands are all data reads: 0x4F, 0x50, 0x50, 0x51.
    uint8_t page = 1;
    ASSERT_EQ(ReadSpdRange(SPD_ADDRESS, buffer.data(), 335, 3, &page), STATUS_SUCCESS);
    std::vector<uint8_t> commands;
    for (const auto& t : powered.Transactions()) {
        commands.push_back(t.command);
    }
    EXPECT_EQ(commands, (std::vector<uint8_t>{335 & 0xFF, 336 & 0xFF, 336 & 0xFF, 337 & 0xFF}));
    // The repeated read must not advance the destination: offset 336 still lands in buffer[1], as
    // 0x50 XOR 0x5A = 0x0A, and 337 follows in buffer[2].
    EXPECT_EQ(buffer[1], static_cast<uint8_t>(336 ^ 0x5A));
}

// The first failure stores a zero and leaves the rest of the buffer as it was, here 0x22 onwards.
// As the status is still success, a caller cannot learn of a missing module from it. A null
// buffer, by contrast, is refused with an error.
TEST(ReadSpdRange, AFailedByteReadsAsZeroEndsTheRangeAndStillSucceeds) {
    SmbusBoard powered;
    std::array<uint8_t, 4> buffer{0x11, 0x22, 0x33, 0x44};
    uint8_t page = SPD_PAGE_UNKNOWN;
    // Nothing answers at 7-bit 0x51.
    EXPECT_EQ(ReadSpdRange(0xA2, buffer.data(), 4, 4, &page), STATUS_SUCCESS);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0, 0x22, 0x33, 0x44}));
    EXPECT_EQ(ReadSpdRange(SPD_ADDRESS, nullptr, 0, 1, &page), STATUS_DEVICE_ERROR);
}

struct ProfileCase {
    uint8_t type;
    uint32_t start;
    uint8_t revision; // at 179 for DDR3, 387 for DDR4
    // 1 lets the read go on, 0 stops it.
    uint32_t result;
    bool cleared;
};

// The revision matters only when the row starts at the type's own header. DDR3 at 176 passes with
// 0x12 and 0x13 and stops with 0x14; DDR4 at 384 passes with 0x20 and stops with 0x13; both stops
// clear the header. Types 0x0F and 0xF1 go on unchecked, while 0x10 and 0x12 stop with the buffer
// left alone.
TEST(CheckProfileHeader, GoesOnOrStopsByDramTypeAndHeaderRevision) {
    const ProfileCase cases[] = {
        {0x0B, 176, 0x12, 1, false}, {0x0B, 176, 0x13, 1, false}, {0x0B, 176, 0x14, 0, true},
        {0x0B, 0, 0x00, 1, false},   {0x0C, 384, 0x20, 1, false}, {0x0C, 384, 0x13, 0, true},
        {0x0C, 176, 0x00, 1, false}, {0x0F, 384, 0x00, 1, false}, {0xF1, 176, 0x00, 1, false},
        {0x10, 0, 0x20, 0, false},   {0x12, 384, 0x20, 0, false},
    };
    for (const ProfileCase& c : cases) {
        std::array<uint8_t, 512> buffer;
        // A non-zero fill makes clearing visible. In the rows whose revision is 0x00, the other
        // three header bytes still hold 0xEE, so an untouched header is not taken for a cleared
        // one.
        buffer.fill(0xEE);
        buffer[2] = c.type;
        const uint32_t header = c.type == 0x0B ? 176 : 384;
        buffer[header + 3] = c.revision;
        EXPECT_EQ(CheckProfileHeader(buffer.data(), c.start), c.result)
            << std::hex << +c.type << " " << c.start << " " << +c.revision;
        const bool cleared = buffer[header] == 0 && buffer[header + 1] == 0 &&
                             buffer[header + 2] == 0 && buffer[header + 3] == 0;
        EXPECT_EQ(cleared, c.cleared) << std::hex << +c.type << " " << c.start;
    }
}

// The return value is 1 although the profile was rejected: the rejection ends the read early but
// does not make it fail. The row at 0 to 3, read before it, keeps its data.
TEST(ReadSpd, ADdr4HeaderOfRevision13IsClearedAndTheReadStopsWithOne) {
    std::vector<uint8_t> image = PatternedSpd(0x0C);
    image[387] = 0x13;
    SmbusBoard powered(WithSpd(image));
    // A row gives its first and last offset, both included, and a mask of modes. Mode 0 takes rows
    // with bit 0 set, so all three rows qualify here.
    const SpdRangeEntry ddr4[] = {{0, 3, 0x01, {}}, {384, 387, 0x01, {}}, {388, 391, 0x01, {}}};
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(ReadSpd(0, SPD_ADDRESS, buffer.data(), nullptr, 0, ddr4, sizeof(ddr4), nullptr, 0),
              1u);
    EXPECT_EQ(buffer[0], image[0]);
    // 384 to 387 are zero because the header was cleared, 388 to 391 because the row after it was
    // not read; the image holds non-zero bytes there.
    for (uint32_t i = 384; i < 392; ++i) {
        EXPECT_EQ(buffer[i], 0) << i;
    }
}

// Type 0x0F selects the third table, and mode 1 the rows with mask bit 0x02, so 20 to 21 is the
// one row that qualifies. Table sizes are passed in bytes, not in rows.
TEST(ReadSpd, ReadsTheRowsOfItsModeFromTheTableOfTheDramType) {
    SmbusBoard powered(WithSpd(PatternedSpd(0x0F)));
    const SpdRangeEntry other[] = {{0, 9, 0x02, {}}};
    const SpdRangeEntry lpddr3[] = {{10, 11, 0x01, {}}, {20, 21, 0x02, {}}};
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(ReadSpd(1, SPD_ADDRESS, buffer.data(), other, sizeof(other), other, sizeof(other),
                      lpddr3, sizeof(lpddr3)),
              1u);
    // No row of the LPDDR3 table covers byte 2; it is filled because the DRAM type is read first,
    // to choose the table.
    EXPECT_EQ(buffer[2], 0x0F);
    EXPECT_EQ(buffer[0], 0) << "table 1 is not the LPDDR3 table";
    EXPECT_EQ(buffer[10], 0) << "mode 0's row";
    EXPECT_EQ(buffer[20], 20 ^ 0x5A);
    // 500 to 511 is 12 bytes and reaches byte 511, which ReadSpdRange refuses. That refusal,
    // unlike a byte that fails on the bus, makes ReadSpd return 0.
    const SpdRangeEntry refused[] = {{500, 511, 0x02, {}}};
    EXPECT_EQ(ReadSpd(1, SPD_ADDRESS, buffer.data(), other, 8, other, 8, refused, 8), 0u);
}

// The mode's bit is bit (mode AND 31) of a row's mask, on the module's side and in the memory
// code's own account of the read: mode 33 reads mode 1's rows, mode 32 mode 0's without the
// profile check, mode 39 rows of bit 7 and mode 40 none.
TEST(ReadSpd, TakesTheModeBitModulo32AndAgreesWithTheMemoryCodesAccount) {
    const std::vector<uint8_t> image = PatternedSpd(0x0C);
    const SpdRangeEntry rows[] = {{384, 387, 0x01, {}}, {10, 11, 0x02, {}}, {20, 21, 0x80, {}}};
    const vboard::SpdReadRow expectedRows[] = {{384, 387, 0x01}, {10, 11, 0x02}, {20, 21, 0x80}};
    // The same rows stand in all three tables, so the outcome depends on the mode and not on the
    // choice by DRAM type.
    const std::span<const vboard::SpdReadRow> tables[3] = {expectedRows, expectedRows,
                                                           expectedRows};
    // Holds the image by reference, so the image must outlive each call of the source.
    const vboard::SpdByteSource source = [&](uint32_t offset) {
        return std::optional<uint8_t>(image[offset]);
    };
    struct Case {
        uint32_t mode;
        uint32_t firstRead; // the first offset of the first row read (as the part holds it), or 0
    };
    // 33 AND 31 is 1 and 39 AND 31 is 7, which select masks 0x02 and 0x80. 40 AND 31 is 8, a bit
    // that an 8-bit mask cannot hold, so no row matches and the read still returns 1.
    for (const Case c : {Case{1, 10}, Case{33, 10}, Case{32, 384}, Case{39, 20}, Case{40, 0}}) {
        SmbusBoard powered(WithSpd(image));
        std::array<uint8_t, 512> buffer{};
        EXPECT_EQ(ReadSpd(c.mode, SPD_ADDRESS, buffer.data(), rows, sizeof(rows), rows,
                          sizeof(rows), rows, sizeof(rows)),
                  1u)
            << c.mode;
        const vboard::SpdReadOutcome expected = vboard::ExpectedSpdRead(c.mode, source, tables);
        // Compares the whole buffer, so a byte read by one side and not by the other shows up too.
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.buffer.begin())) << c.mode;
        if (c.firstRead != 0) {
            // Checks against the image itself, so that two accounts which both read nothing do not
            // pass as agreement; the image byte at each of these offsets is non-zero.
            EXPECT_EQ(buffer[c.firstRead], image[c.firstRead]) << c.mode;
        }
    }
}

// In the word 0x2A0 the low byte 0xA0 is the slave address and the next byte, 2, the command. The
// read bit turns the address into 0xA1. Control 0x48 is the start bit 0x40 with the byte-data
// protocol 0x08, and auxiliary control 0 leaves the CRC off.
TEST(SmbusExecute, SendsTheAddressWordAsSlaveAddressCommandAndProtocol) {
    SmbusBoard powered;
    const uint64_t start = powered.AccessCount();
    // Starts as a value other than success, so the call has to write the status for the next check
    // to pass.
    StatusCode status = 0xFFFFFFFF;
    EXPECT_EQ(SmbusReadByte(0x000002A0, &status), 0x0C) << "the DRAM type at byte 2";
    EXPECT_EQ(status, STATUS_SUCCESS);
    const auto accesses = powered.AccessesFrom(start);
    EXPECT_EQ(IoWritesTo(accesses, SMBUS_BASE + 4).at(0).value, 0xA1u);
    EXPECT_EQ(IoWritesTo(accesses, SMBUS_BASE + 3).at(0).value, 0x02u);
    EXPECT_EQ(IoWritesTo(accesses, SMBUS_BASE + 2).at(0).value, 0x48u);
    EXPECT_EQ(IoWritesTo(accesses, SMBUS_BASE + 0xD).at(0).value, 0u);
    // A null status: the transaction runs and only the data comes back.
    EXPECT_EQ(SmbusReadWord(0x000000A0, nullptr), (1 ^ 0x5A) << 8 | (0 ^ 0x5A));
    EXPECT_EQ(powered.Transactions().size(), 2u);
}

struct PecCase {
    bool word;
    // 0xC8 is the PEC bit 0x80, the start bit 0x40 and the byte-data protocol 0x08; 0xCC has the
    // word-data protocol 0x0C instead.
    uint8_t control;
};

TEST(SmbusExecute, PacketErrorCheckingSetsAutomaticCrcAndThePecProtocols) {
    for (const PecCase c : {PecCase{false, 0xC8}, PecCase{true, 0xCC}}) {
        SmbusBoard powered;
        const uint64_t start = powered.AccessCount();
        StatusCode status = 0xFFFFFFFF;
        // The page selection answers whatever it is sent, so a PEC write succeeds.
        const uint32_t address = 0x6C | SMBUS_ADDRESS_PEC.Mask();
        c.word ? SmbusWriteWord(address, 0x1234, &status) : SmbusWriteByte(address, 0x12, &status);
        EXPECT_EQ(status, STATUS_SUCCESS);
        const auto accesses = powered.AccessesFrom(start);
        EXPECT_EQ(IoWritesTo(accesses, SMBUS_BASE + 0xD).at(0).value, 1u);
        EXPECT_EQ(IoWritesTo(accesses, SMBUS_BASE + 2).at(0).value, c.control);
        ASSERT_EQ(powered.Transactions().size(), 1u);
        EXPECT_TRUE(powered.Transactions()[0].pec);
        // The logged bytes are the data alone; the CRC byte is not among them.
        EXPECT_EQ(powered.Transactions()[0].bytesWritten.size(), c.word ? 2u : 1u);
    }
}

// One board serves all three reads on purpose: a stale error flag from the first would spoil the
// second. In the first, byte 3 of the image, 0x59, arrives where the CRC is expected.
TEST(SmbusExecute, AWrongPecIsACrcError) {
    SmbusBoard powered;
    StatusCode status = 0;
    // The EEPROM knows no PEC: the byte after its data is its next byte, not the CRC.
    SmbusReadByte(0x000002A0 | SMBUS_ADDRESS_PEC.Mask(), &status);
    EXPECT_EQ(status, STATUS_CRC_ERROR);
    EXPECT_TRUE(powered.Transactions().at(0).crcError);
    // Status and auxiliary status are cleared for the next transaction, which succeeds.
    SmbusReadByte(0x000002A0, &status);
    EXPECT_EQ(status, STATUS_SUCCESS);
    // Nobody at the address: a device error.
    SmbusReadByte(0x000000A2, &status);
    EXPECT_EQ(status, STATUS_DEVICE_ERROR);
}

// Both conditions end in a timeout without a start, but they differ in the status register. A busy
// controller gets its status bits cleared; one in use by another owner must not be written, as
// writing ones would also release that owner's in-use flag.
TEST(SmbusExecute, ABusyControllerIsClearedAndNotStartedAnInUseOneIsLeftAlone) {
    for (const bool inUse : {false, true}) {
        vboard::Scenario scenario = WithSpd(PatternedSpd(0x0C));
        scenario.smbusStuckBusy = !inUse;
        SmbusBoard powered(scenario);
        if (inUse) {
            powered.board.models().smbusHost().SetInUse();
        }
        const uint64_t start = powered.AccessCount();
        StatusCode status = 0;
        // The write returns the data it was given even though nothing was sent, so the status is
        // the one sign of failure.
        EXPECT_EQ(SmbusWriteWord(0x6C, 0xBEEF, &status), 0xBEEF) << inUse;
        EXPECT_EQ(status, STATUS_TIMEOUT);
        const auto accesses = powered.AccessesFrom(start);
        const auto writes = IoWritesTo(accesses, SMBUS_BASE);
        if (inUse) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_EQ(writes.size(), 1u);
            // The status bits are cleared by writing ones, so 0xFF clears every one that can be
            // cleared.
            EXPECT_EQ(writes[0].value, 0xFFu);
        }
        EXPECT_TRUE(IoWritesTo(accesses, SMBUS_BASE + 2).empty()) << "no start";
        EXPECT_TRUE(powered.Transactions().empty());
    }
}

TEST(SmbusExecute, ATransactionThatNeverEndsTimesOutAfterTheBound) {
    vboard::Scenario scenario = WithSpd(PatternedSpd(0x0C));
    scenario.memory.smbusHang = true;
    SmbusBoard powered(scenario);
    const uint64_t start = powered.AccessCount();
    const uint64_t startNs = powered.board.clock().Now();
    StatusCode status = 0;
    SmbusReadByte(0x000002A0, &status);
    EXPECT_EQ(status, STATUS_TIMEOUT);
    size_t statusReads = 0;
    for (const TraceRecord& r : powered.AccessesFrom(start)) {
        // The comparison adds 1 for each read of the status port and 0 for other accesses.
        statusReads +=
            r.kind == AccessKind::Io && r.dir == AccessDir::Read && r.address == SMBUS_BASE;
    }
    // The ready check, then the completion polls.
    EXPECT_EQ(statusReads, 1 + SMBUS_COMPLETION_WAIT.Attempts);
    EXPECT_GE(powered.board.clock().Now() - startNs, 50'000'000u) << "at least 50 ms";
    // The controller stays busy: the next call fails at once.
    SmbusReadByte(0x000002A0, &status);
    EXPECT_EQ(status, STATUS_TIMEOUT);
    // The hung transaction is logged once; the second call stopped at the ready check and started
    // nothing.
    EXPECT_EQ(powered.Transactions().size(), 1u);
}

struct MailboxCase {
    uint32_t type;
    bool busy;
    bool unsettled;
    StatusCode status;
};

// A busy mailbox ends in a timeout, and one that answers but does not settle in an
// invalid-parameter status. In both cases the write must leave the caller's completion word alone.
TEST(Mailboxes, AnswerWhenReadyAndSettledOnly) {
    const MailboxCase cases[] = {
        {MAILBOX_PCU, false, false, STATUS_SUCCESS},
        {MAILBOX_MSR150, false, false, STATUS_SUCCESS},
        {MAILBOX_MSR607, false, false, STATUS_SUCCESS},
        {MAILBOX_PCU, true, false, STATUS_TIMEOUT},
        {MAILBOX_MSR150, true, false, STATUS_TIMEOUT},
        {MAILBOX_MSR607, true, false, STATUS_TIMEOUT},
        {MAILBOX_PCU, false, true, STATUS_INVALID_PARAMETER},
        {MAILBOX_MSR150, false, true, STATUS_INVALID_PARAMETER},
        {MAILBOX_MSR607, false, true, STATUS_INVALID_PARAMETER},
    };
    for (const MailboxCase& c : cases) {
        vboard::Scenario scenario = vboard::DefaultScenario();
        if (c.busy) {
            scenario.memory.mailboxBusy = {c.type};
        }
        PoweredBoard powered(scenario);
        // The PCU mailbox sits in the MCH window and the other two are reached through MSRs, so
        // the flag goes to both models and the test need not tell the types apart. The busy state,
        // by contrast, is part of the scenario and is set before the board is built.
        powered.board.models().hostBridge().mch().SetMailboxUnsettled(c.unsettled);
        powered.board.models().msrMailboxes().SetUnsettled(c.unsettled);
        uint32_t completion = 0xFFFFFFFF;
        EXPECT_EQ(MailboxWrite(c.type, 0x00000A05, 0x12345678, &completion), c.status)
            << c.type << " busy " << c.busy << " unsettled " << c.unsettled;
        // The MSR150 read starts with the value already in data. The other types start from 0,
        // which the read has to replace with what the write stored.
        uint32_t data = c.type == MAILBOX_MSR150 ? 0x12345678 : 0;
        uint32_t readCompletion = 0xFFFFFFFF;
        EXPECT_EQ(MailboxRead(c.type, 0x00000A05, &data, &readCompletion), c.status) << c.type;
        if (c.status == STATUS_SUCCESS) {
            EXPECT_EQ(completion, 0u);
            EXPECT_EQ(data, 0x12345678u) << "what the command stored";
            // The PCU read hands back the command 0x0A05 with its low byte zeroed, 0x0A00; the MSR
            // types give 0.
            EXPECT_EQ(readCompletion, c.type == MAILBOX_PCU ? 0x00000A00u : 0u);
        } else {
            EXPECT_EQ(completion, 0xFFFFFFFFu) << "left unwritten";
        }
    }
}

// A type that is not known is not refused at once but treated as a mailbox that never becomes
// ready, so a wrong type costs the caller the whole wait.
TEST(Mailboxes, AnUnknownTypeIsBusyForAThousandPolls) {
    PoweredBoard powered;
    const uint64_t startNs = powered.board.clock().Now();
    uint32_t data = 0;
    uint32_t completion = 0;
    EXPECT_EQ(MailboxRead(4, 1, &data, &completion), STATUS_TIMEOUT);
    const uint64_t elapsedUs = (powered.board.clock().Now() - startNs) / 1000;
    // A thousand 1 us stalls; each stall's TSC reads cost a virtual microsecond apiece on this
    // board, so the wait takes some milliseconds, not days.
    EXPECT_GE(elapsedUs, 1000u);
    EXPECT_LT(elapsedUs, 10000u);
}

TEST(Mailboxes, TheMchWindowUnassignedReachesNoPcuRegister) {
    PoweredBoard powered;
    // Clears the window's base register. Offsets added to a base of 0 would fall into low memory,
    // which is why the loop below looks for accesses under 0x10000.
    powered.board.bus().MemWrite(0xE0000048, 32, 0);
    const uint64_t start = powered.AccessCount();
    uint32_t completion = 0;
    EXPECT_EQ(MailboxWrite(MAILBOX_PCU, 1, 2, &completion), STATUS_UNSUPPORTED);
    for (const TraceRecord& r : powered.AccessesFrom(start)) {
        EXPECT_FALSE(r.kind == AccessKind::Mem && r.address < 0x10000) << std::hex << r.address;
    }
}

// An absent function reads as all ones, which has the window's enable bit set. Testing that bit
// alone would take the missing bridge for a mapped window, so the all-ones value has to be
// recognised too.
TEST(Mailboxes, AnAbsentHostBridgeHasNoMchWindow) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.absentPciFunctions = {{0, 0}};
    PoweredBoard powered(scenario);
    const uint64_t start = powered.AccessCount();
    uint32_t completion = 0;
    EXPECT_EQ(MailboxWrite(MAILBOX_PCU, 1, 2, &completion), STATUS_UNSUPPORTED);
    for (const TraceRecord& r : powered.AccessesFrom(start)) {
        // The all-ones window register is read, and nothing relative to it.
        EXPECT_TRUE(r.kind == AccessKind::Mem && r.address == 0xE0000048) << std::hex << r.address;
    }
}

// The year comes back both as the return value and through the last pointer. With a stuck clock
// the time is still delivered, after the clock has been restarted.
TEST(GetRtcTime, ReadsBcdAndRestartsAClockWhoseUpdateNeverEnds) {
    for (const bool stuck : {false, true}) {
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.memory.rtc = {2017, 12, 31, 23, 59, 58, stuck};
        PoweredBoard powered(scenario);
        const uint64_t start = powered.AccessCount();
        uint8_t seconds = 0, minutes = 0, hours = 0, day = 0, month = 0;
        uint16_t year = 0;
        EXPECT_EQ(GetRtcTime(&seconds, &minutes, &hours, &day, &month, &year), 2017);
        const std::array<int, 6> time{seconds, minutes, hours, day, month, year};
        EXPECT_EQ(time, (std::array<int, 6>{58, 59, 23, 31, 12, 2017}));
        std::vector<uint64_t> registerWrites; // index, value pairs after the polls
        const auto accesses = powered.AccessesFrom(start);
        // Looks for an index write to 0x70 followed directly by a data write to 0x71 and packs
        // both into one number, so index 0x0B with value 0x82 becomes 0x0B82. The bound i + 1 <
        // size also holds for an empty trace, where size - 1 would wrap.
        for (size_t i = 0; i + 1 < accesses.size(); ++i) {
            if (accesses[i].address == 0x70 && accesses[i + 1].address == 0x71 &&
                accesses[i + 1].dir == AccessDir::Write) {
                registerWrites.push_back(accesses[i].value << 8 | accesses[i + 1].value);
            }
        }
        // The order matters: 0x82 in register B halts updates, 0x26 in register A sets the divider
        // and rate again, and 0x02 in register B lets the clock run on in 24-hour BCD mode. A
        // healthy clock gets no register write at all.
        EXPECT_EQ(registerWrites, stuck ? (std::vector<uint64_t>{0x0B82, 0x0A26, 0x0B02})
                                        : std::vector<uint64_t>{});
    }
}

// Bit 7 of the index chooses the ports and is not sent: 0x85 goes to 0x76/0x77 as 0x05. 0x140 is
// first cut to 0x40, whose bit 7 is clear, and goes to 0x74/0x75.
TEST(CmosRead, TakesTheSecondPortPairOfTheBankTheIndexNames) {
    PoweredBoard powered;
    powered.board.models().rtc().SetByte(0x85, 0xC5);
    powered.board.models().rtc().SetByte(0x40, 0x4A);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(CmosRead(0x85), 0xC5);
    EXPECT_EQ(CmosRead(0x140), 0x4A) << "the low byte of the word";
    const auto accesses = powered.AccessesFrom(start);
    ASSERT_EQ(accesses.size(), 4u);
    EXPECT_EQ(accesses[0].address, 0x76u);
    EXPECT_EQ(accesses[0].value, 0x05u);
    EXPECT_EQ(accesses[1].address, 0x77u);
    EXPECT_EQ(accesses[2].address, 0x74u);
    EXPECT_EQ(accesses[2].value, 0x40u);
    EXPECT_EQ(accesses[3].address, 0x75u);
}

TEST(SetMem, FillsItsElementsAndACountOfZeroWritesNothing) {
    std::array<uint8_t, 16> bytes;
    bytes.fill(0xEE);
    EXPECT_EQ(SetMem16(bytes.data() + 1, 0, 0x1234), bytes.data() + 1);
    EXPECT_EQ(SetMem32(bytes.data(), 0, 0x1234), bytes.data());
    EXPECT_EQ(SetMem8(bytes.data(), 0, 0x12), bytes.data());
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xEE; }));
    // Counts are in elements, not bytes, and the value is cut to the element's width: two 16-bit
    // elements of 0xAB1234 fill bytes 1 to 4 with 34 12 34 12. The odd start shows that no
    // alignment is needed, and the 0xEE bytes in between catch a write outside the range.
    SetMem16(bytes.data() + 1, 2, 0xAB1234);
    SetMem32(bytes.data() + 8, 1, 0xDEADBEEF);
    SetMem8(bytes.data() + 13, 2, 0x177);
    EXPECT_EQ(bytes, (std::array<uint8_t, 16>{0xEE, 0x34, 0x12, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEF,
                                              0xBE, 0xAD, 0xDE, 0xEE, 0x77, 0x77, 0xEE}));
}

TEST(PciAddressServices, EncodeTheirFields) {
    EXPECT_EQ(PciCf8Address(0, 31, 2, 0x48), 0x8000FA48u);
    EXPECT_EQ(PciExpressOffset(0, 31, 2, 0x48), 0xFA048u);
    EXPECT_EQ(PciCf8Address(0x1FF, 0x3F, 0xF, 0x1FC), 0x80FFFFFCu) << "bytes, then masked";
    // Out-of-range fields carry into the next one here: device 0x20 on bus 1 adds a whole bus and
    // function 8 a whole device, giving 0x208000, the offset of bus 2, device 1, function 0.
    // Callers must pass fields in range.
    EXPECT_EQ(PciExpressOffset(1, 0x20, 8, 0), 0x100000u + 0x100000u + 0x8000u)
        << "added without masking";
    EXPECT_EQ(ReturnSecondArgument(1, 2), 2u);
    EXPECT_EQ(ReturnThirdArgument(1, 2, 3), 3u);
}

// The first argument is the base of PCI Express configuration space, through which the function
// finds the PWRM base at device 31, function 2, offset 0x48. The whole register is compared, so a
// change to another bit fails the test as well.
TEST(SetDramResetLevel, ReplacesBit26OfPwrmPlus3C) {
    PoweredBoard powered;
    vboard::Pmc& pmc = powered.board.models().pmc();
    // The PCH initialisation places PWRM at 0xFE000000 and enables it.
    powered.board.bus().MemWrite(0xE00FA048, 32, 0xFE000000);
    powered.board.bus().MemWrite(0xE00FA044, 16, 0x0100);
    ASSERT_EQ(pmc.PwrmBase(), 0xFE000000u);
    SetDramResetLevel(0xE0000000, 1);
    EXPECT_EQ(pmc.pwrm().Get(0x3C, 32), 1u << 26);
    SetDramResetLevel(0xE0000000, 0);
    EXPECT_EQ(pmc.pwrm().Get(0x3C, 32), 0u);
}

// An absent PMC reads as all ones. The function must stop there, since using that value as a base
// would turn the update of bit 26 into a stray memory access.
TEST(SetDramResetLevel, WritesNothingBehindAnAbsentPmc) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.pmcPresent = false;
    PoweredBoard powered(scenario);
    const uint64_t start = powered.AccessCount();
    SetDramResetLevel(0xE0000000, 1);
    const auto accesses = powered.AccessesFrom(start);
    ASSERT_EQ(accesses.size(), 1u); // the PWRM base register, all ones
    EXPECT_EQ(accesses[0].address, 0xE00FA048u);
    EXPECT_EQ(accesses[0].value, 0xFFFFFFFFu);
}

} // namespace
