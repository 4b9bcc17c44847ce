/*
 * Turns the product name in the FRU EEPROM into board fields of the platform record, falling back
 * to a default board.
 */
#include "identification/BoardDetection.h"

#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "identification/BoardNameTable.h"
#include "identification/FruProductName.h"

constexpr uint16_t POST_CODE_PORT = 0x80;
constexpr uint16_t POST_BOARD_NAME_UNMATCHED = 0xBD40;

bool MatchBoardName(PlatformInfo* record) {
    uint8_t name[FRU_NAME_BUFFER_SIZE];
    MemZero(name, sizeof(name));
    // A read that fails midway can leave part of a name in the buffer, so nothing is compared
    // then.
    if (StatusIsError(ReadFruProductName(name))) {
        return false;
    }
    // A row matches as a prefix; a shorter FRU name fails on the buffer's zero fill.
    for (const BoardNameRow& row : BOARD_NAME_TABLE) {
        // Length excludes the terminator: "Pellun A0" compares 9 bytes, so "Pellun A0 x" matches
        // too.
        if (MemCompare(name, row.Name, row.Length) == 0) {
            record->BoardIdPending = 0;
            record->BoardId = row.BoardId;
            record->BoardRev = 0;
            record->BoardSku = row.BoardSku;
            record->Reserved9 = 0;
            return true;
        }
    }
    IoWrite16(POST_CODE_PORT, POST_BOARD_NAME_UNMATCHED);
    return false;
}

void DetectBoard(PlatformInfo* record) {
    record->Revision = PLATFORM_INFO_REVISION;
    record->BoardId = BOARD_ID_UNKNOWN;
    if (MatchBoardName(record)) {
        return;
    }
    // BoardRev and BoardIdPending keep the caller's values here.
    record->BoardId = BOARD_ID_DEFAULT;
    record->BoardSku = BOARD_SKU_DEFAULT;
}
