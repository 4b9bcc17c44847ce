/*
 * Rebuilds the outcome of board identification from the recorded SMBus traffic. The FRU reads are
 * filtered out first, then checked in the order they were made for a reason why no product name
 * was obtained. Only when there is none is the name extracted and compared with the name table.
 */
#include "BoardFindings.h"

#include "TextForms.h"
#include "devices/FruImage.h"
#include "devices/SmbusEeprom.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace sim {

using vboard::BootRecord;
using vboard::FRU_EEPROM_ADDRESS;
using vboard::FRU_FIELD_LENGTH_MASK;
using vboard::SmbusTransaction;

namespace {

// Header, manufacturer length, product-name length, product name.
constexpr size_t FRU_NAME_READ = 3;

// Other SMBus addresses are dropped, so positions in the result count FRU reads alone and
// FRU_NAME_READ stays valid amid other traffic.
std::vector<FruRead> FruReads(const BootRecord& boot) {
    std::vector<FruRead> reads;
    for (const SmbusTransaction& transaction : boot.board.smbus) {
        if (transaction.address == FRU_EEPROM_ADDRESS) {
            reads.push_back({transaction.command, transaction.acknowledged, transaction.bytesRead});
        }
    }
    return reads;
}

// An empty read counts as zero, so an acknowledged header read without data is reported as having
// no board area.
uint8_t FirstByte(const FruRead& read) {
    return read.bytes.empty() ? 0 : read.bytes.front();
}

// Why the module found no product name, or nothing when it read one.
std::optional<std::string> NoNameReason(const BootRecord& boot, const std::vector<FruRead>& reads) {
    if (reads.empty()) {
        return boot.board.smbusStuckReads > 0 ? "the SMBus host controller never became idle (" +
                                                    std::to_string(boot.board.smbusStuckReads) +
                                                    " busy status reads): no transaction ran"
                                              : std::string("the FRU EEPROM was never read");
    }
    if (!reads.front().acknowledged) {
        return "nothing acknowledged SMBus address " + Hex(FRU_EEPROM_ADDRESS, 2) +
               ": device error";
    }
    if (FirstByte(reads.front()) == 0) {
        return std::string("common header byte 3 is 0: no board area");
    }
    if (reads.size() <= FRU_NAME_READ) {
        return std::string("the reads ended before the product name");
    }
    if (!reads[FRU_NAME_READ].acknowledged) {
        return std::string("the product name read was not acknowledged");
    }
    return std::nullopt;
}

// Call this only after NoNameReason returned nothing: that proves the reads at index 2 and 3
// exist. The masked length is cut to the name buffer and then to the bytes received.
std::vector<uint8_t> ProductName(const std::vector<FruRead>& reads) {
    const size_t length = std::min<size_t>(
        FirstByte(reads[FRU_NAME_READ - 1]) & FRU_FIELD_LENGTH_MASK, FRU_NAME_BUFFER_SIZE);
    const std::vector<uint8_t>& bytes = reads[FRU_NAME_READ].bytes;
    return {bytes.begin(),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))};
}

} // namespace

BoardFindings FindBoardFindings(const BootRecord& boot) {
    BoardFindings findings;
    findings.fruReads = FruReads(boot);
    // Set before the early return, so callers can dereference it even when no name was read.
    findings.consoleCase = &FindConsoleCase(boot.board.strap);
    if (const auto reason = NoNameReason(boot, findings.fruReads)) {
        findings.unmatchedReason = *reason;
        return findings;
    }
    findings.productName = ProductName(findings.fruReads);
    std::vector<uint8_t> buffer = *findings.productName;
    // The zero padding lets a row longer than the name be compared against zeros.
    buffer.resize(FRU_NAME_BUFFER_SIZE, 0);
    for (const BoardNameRow& row : BOARD_NAME_TABLE) {
        // Only the row's own length is compared, so a longer name that starts with it matches too,
        // and the first such row wins.
        if (std::equal(row.Name, row.Name + row.Length, buffer.begin())) {
            findings.matched = &row;
            findings.matchedRow = static_cast<size_t>(&row - std::begin(BOARD_NAME_TABLE)) + 1;
            return findings;
        }
    }
    findings.unmatchedReason = "product name \"" + NameText(*findings.productName) +
                               "\" matches no row (POST code 0xBD40)";
    return findings;
}

std::string NameText(const std::vector<uint8_t>& name) {
    std::string text;
    for (uint8_t byte : name) {
        // Backslash and quote are escaped as well, so a quoted name stays unambiguous: a quote
        // becomes \x22.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
            text += static_cast<char>(byte);
        } else {
            text += fmt::format("\\x{:02x}", byte);
        }
    }
    return text;
}

} // namespace sim
