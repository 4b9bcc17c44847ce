// Board identification from the FRU EEPROM's bytes: the input is the EEPROM at SMBus address
// 0x57 from offset 0 (erased past its end), and DetectBoard runs on a board powered on for it.
//
// Besides the sanitizers and the board's defects, the target checks the result against the IPMI
// FRU walk done here on the input: the board area offset at byte 3, the manufacturer field
// skipped by its length, the product name field read up to 22 bytes (offsets wrap at 256), and
// the board names tried as prefixes in their order. The names and ids below mirror the module's
// board name table on purpose: they are the boards the FRU names select.
#include "Board.h"
#include "BootSession.h"
#include "FuzzChecks.h"
#include "devices/BoardModels.h"
#include "devices/SmbusEeprom.h"
#include "devices/SmbusHostController.h"
#include "guest/HostGuest.h"
#include "identification/BoardDetection.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t EEPROM_SIZE = 256;
constexpr size_t NAME_LIMIT = 22;
constexpr uint8_t FIELD_LENGTH_MASK = 0x3F;
constexpr uint16_t POST_BOARD_NAME_UNMATCHED = 0xBD40;
// The FRU read makes four short transactions and the first stall calibrates the TSC against a
// millisecond of the PM timer; nothing an EEPROM holds can make a wait run.
constexpr uint64_t DETECTION_VIRTUAL_NS_BOUND = 20'000'000;

struct BoardName {
    std::string_view name;
    uint16_t boardId;
    uint8_t boardSku;
};
constexpr BoardName BOARD_NAMES[] = {
    {"mini Pellun ULT", 0x57, 2}, {"Pellun ULT", 0x56, 2},  {"Pellun A0", 0x55, 2},
    {"Pellun X0", 0x54, 2},       {"OsterValley", 0x58, 1},
};

// What board identification must make of the EEPROM: the offsets it reads and the board.
struct Expected {
    std::vector<uint8_t> offsets; // the EEPROM offset each transaction starts at
    size_t nameLength = 0;        // bytes the name's transaction reads
    bool readable = false;        // the board area offset is not 0
    const BoardName* board = nullptr;
};

Expected Walk(const std::array<uint8_t, EEPROM_SIZE>& image) {
    Expected expected;
    expected.offsets.push_back(3);
    const uint8_t area = static_cast<uint8_t>(image[3] * 8);
    if (image[3] == 0) {
        return expected;
    }
    expected.readable = true;
    const auto manufacturerAt = static_cast<uint8_t>(area + 6);
    const auto productAt =
        static_cast<uint8_t>(area + 7 + (image[manufacturerAt] & FIELD_LENGTH_MASK));
    const auto nameAt = static_cast<uint8_t>(productAt + 1);
    expected.offsets.insert(expected.offsets.end(), {manufacturerAt, productAt});
    expected.nameLength = std::min<size_t>(image[productAt] & FIELD_LENGTH_MASK, NAME_LIMIT);
    // An empty name is read with no transaction: none could end.
    if (expected.nameLength != 0) {
        expected.offsets.push_back(nameAt);
    }
    std::array<char, NAME_LIMIT> name{};
    for (size_t i = 0; i < expected.nameLength; ++i) {
        name[i] = static_cast<char>(image[static_cast<uint8_t>(nameAt + i)]);
    }
    for (const BoardName& board : BOARD_NAMES) {
        if (std::memcmp(name.data(), board.name.data(), board.name.size()) == 0) {
            expected.board = &board;
            break;
        }
    }
    return expected;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// The board identification of one input runs on, and what it did since it began.
struct Since {
    size_t transactions = 0;
    size_t postCodes = 0;
    uint64_t virtualNs = 0;
};

void Check(const Expected& expected, const PlatformInfo& record, vboard::Board& board,
           const Since& since) {
    vboard::BoardModels& models = board.models();
    const std::vector<vboard::SmbusTransaction> transactions(
        models.smbusHost().Transactions().begin() + static_cast<std::ptrdiff_t>(since.transactions),
        models.smbusHost().Transactions().end());
    if (transactions.size() != expected.offsets.size()) {
        fuzz::Finding("board identification made " + std::to_string(transactions.size()) +
                      " EEPROM reads, the FRU layout needs " +
                      std::to_string(expected.offsets.size()));
    }
    for (size_t i = 0; i < transactions.size(); ++i) {
        if (transactions[i].address != 0x57 || transactions[i].command != expected.offsets[i]) {
            fuzz::Finding("EEPROM read " + std::to_string(i) + " at offset " +
                          Hex(transactions[i].command) + ", the FRU layout puts it at " +
                          Hex(expected.offsets[i]));
        }
    }
    if (expected.nameLength != 0 && transactions.back().bytesRead.size() != expected.nameLength) {
        fuzz::Finding("the product name read took " +
                      std::to_string(transactions.back().bytesRead.size()) + " bytes, not " +
                      std::to_string(expected.nameLength));
    }
    if (models.smbusHost().Running()) {
        fuzz::Finding("board identification left an SMBus transaction under way");
    }
    const uint16_t boardId = expected.board != nullptr ? expected.board->boardId : 0x42;
    const uint8_t boardSku = expected.board != nullptr ? expected.board->boardSku : 1;
    const uint8_t pending = expected.board != nullptr ? 0 : 1;
    if (record.Revision != 1 || record.BoardId != boardId || record.BoardSku != boardSku ||
        record.BoardIdPending != pending) {
        fuzz::Finding("board identification gave board " + Hex(record.BoardId) + " sku " +
                      std::to_string(record.BoardSku) + " pending " +
                      std::to_string(record.BoardIdPending) + ", the FRU names board " +
                      Hex(boardId) + " sku " + std::to_string(boardSku));
    }
    const std::vector<uint16_t> postCodes(models.PostCodes().begin() +
                                              static_cast<std::ptrdiff_t>(since.postCodes),
                                          models.PostCodes().end());
    const std::vector<uint16_t> unmatched = expected.readable && expected.board == nullptr
                                                ? std::vector<uint16_t>{POST_BOARD_NAME_UNMATCHED}
                                                : std::vector<uint16_t>{};
    if (postCodes != unmatched) {
        fuzz::Finding("board identification wrote " + std::to_string(postCodes.size()) +
                      " POST codes; an unmatched readable name writes 0xBD40 alone");
    }
    const uint64_t took = board.clock().Now() - since.virtualNs;
    if (took > DETECTION_VIRTUAL_NS_BOUND) {
        fuzz::Finding("board identification took " + std::to_string(took) + " ns of virtual time");
    }
}

// A board powered on for many inputs, each of which programs the EEPROM anew: building a board
// costs ten times the identification it serves. The checks look only at what happened since
// the input began, and the controller must be idle when it ends, so an input meets the board as
// a fresh one would but for the TSC frequency HOB the first calibration left. A new board every
// BOARD_USES inputs bounds what the board's logs keep.
constexpr uint32_t BOARD_USES = 1000;

struct PoweredBoard {
    PoweredBoard()
        : board(vboard::DefaultScenario()), guest(vboard::MakeHostGuest()),
          session(board.PowerOn(*guest)) {}
    vboard::Board board;
    std::unique_ptr<vboard::Guest> guest;
    std::unique_ptr<vboard::BootSession> session;
    uint32_t uses = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > EEPROM_SIZE) {
        return -1; // not an EEPROM image: keep it out of the corpus
    }
    // Never destroyed: at exit the process's pool of service entries may already be gone.
    static PoweredBoard* powered = nullptr;
    if (powered == nullptr || powered->uses == BOARD_USES) {
        delete powered; // one session at a time: the host build binds to one bus
        powered = new PoweredBoard();
    }
    ++powered->uses;
    vboard::Board& board = powered->board;

    std::array<uint8_t, EEPROM_SIZE> image;
    image.fill(0xFF);
    std::copy_n(data, size, image.begin());
    board.models().fruEeprom().Program(image);
    const Since since{.transactions = board.models().smbusHost().Transactions().size(),
                      .postCodes = board.models().PostCodes().size(),
                      .virtualNs = board.clock().Now()};

    PlatformInfo record;
    std::memset(&record, 0, sizeof(record));
    record.BoardIdPending = 1;
    try {
        DetectBoard(&record);
    } catch (const std::exception& ending) {
        fuzz::Finding(std::string("board identification ended the boot: ") + ending.what());
    }
    if (!powered->session->foundation().defects().Messages().empty()) {
        fuzz::Finding("defect: " + powered->session->foundation().defects().Messages().front());
    }
    Check(Walk(image), record, board, since);
    return 0;
}
