// What board identification and console selection did, read back from what the board's devices
// saw: the reads of the FRU EEPROM, the product name they gave, the name-table row it matched or
// why none did, and the console case of the strap.
#pragma once

#include "BootRecord.h"
#include "identification/BoardNameTable.h"
#include "identification/ConsoleInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct FruRead {
    uint8_t offset = 0;
    bool acknowledged = false;
    std::vector<uint8_t> bytes; // as the EEPROM sent them
};

struct BoardFindings {
    std::vector<FruRead> fruReads; // in order
    // The name bytes the module kept (the read is cut to the name buffer), when it got that far.
    std::optional<std::vector<uint8_t>> productName;
    const BoardNameRow* matched = nullptr; // a row of BOARD_NAME_TABLE
    size_t matchedRow = 0;                 // its 1-based position
    std::string unmatchedReason;           // when nothing matched
    const ConsoleCase* consoleCase = nullptr;
};

BoardFindings FindBoardFindings(const vboard::BootRecord& boot);

// Name bytes as text: printable ASCII as is, anything else as \xNN.
std::string NameText(const std::vector<uint8_t>& name);

} // namespace sim
