/*
 * Builds the JSON view of board identification and console selection. Conclusions such as the
 * matched row come from one call of FindBoardFindings, while strap, port and Super I/O values are
 * copied straight from the boot record.
 */
#include "BoardJson.h"

#include "BoardFindings.h"
#include "JsonForms.h"
#include "TextForms.h"

#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::SuperIoWrite;

namespace {

Json FruReadsJson(const BoardFindings& findings) {
    Json reads = Json::array();
    for (const FruRead& read : findings.fruReads) {
        reads.push_back({{"offset", read.offset},
                         {"acknowledged", read.acknowledged},
                         {"data", HexBytes(read.bytes)}});
    }
    return reads;
}

// The object has two shapes: a null row with the reason, or the 1-based row with its name and
// board numbers. Readers should test "row" first.
Json MatchJson(const BoardFindings& findings) {
    if (findings.matched == nullptr) {
        return {{"row", nullptr}, {"reason", findings.unmatchedReason}};
    }
    const BoardNameRow& row = *findings.matched;
    return {{"row", findings.matchedRow},
            {"name", std::string(row.Name, row.Length)},
            {"board_id", row.BoardId},
            {"board_sku", row.BoardSku}};
}

Json SuperIoJson(const BootRecord& boot) {
    Json writes = Json::array();
    for (const SuperIoWrite& write : boot.board.superIoWrites) {
        writes.push_back({{"logical_device", write.logicalDevice},
                          {"index", write.index},
                          {"value", write.value}});
    }
    return writes;
}

} // namespace

Json BoardJson(const BootRecord& boot) {
    const BoardFindings findings = FindBoardFindings(boot);
    // Must stay a reference: the fallback case is recognised below by its address, and a copy
    // would compare unequal and be reported by its StrapCase number instead of "other".
    const ConsoleCase& selected = *findings.consoleCase;
    return {
        {"fru_reads", FruReadsJson(findings)},
        {"smbus_stuck_reads", boot.board.smbusStuckReads},
        {"product_name", OrNull(findings.productName, NameText)},
        {"product_name_hex", OrNull(findings.productName, HexBytes)},
        {"match", MatchJson(findings)},
        {"strap", boot.board.strap},
        {"strap_reads", boot.board.strapReads},
        {"console_case",
         &selected == &CONSOLE_CASE_OTHER ? Json("other") : Json(selected.StrapCase)},
        {"super_io", SuperIoJson(boot)},
        {"port_a22", boot.board.consoleControl},
        {"port_a2e", boot.board.consoleConfig},
    };
}

} // namespace sim
