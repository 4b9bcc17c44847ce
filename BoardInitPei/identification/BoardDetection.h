// Board identification from the product name in the FRU EEPROM.
//
// PlatformFlavor and BoardType are left alone here: console selection sets both before the
// record is published, so a value assigned during detection would never reach a reader.
#pragma once

#include "identification/PlatformInfo.h"

// Fills the working record: a matched board, or the default board with BoardIdPending left at 1.
// Never leaves BoardId at BOARD_ID_UNKNOWN.
void DetectBoard(PlatformInfo* record);
// Reads the FRU product name and looks it up in BOARD_NAME_TABLE. A match fills BoardId,
// BoardSku, BoardRev, Reserved9 and clears BoardIdPending; a name that matches no row writes
// POST code 0xBD40; an unreadable EEPROM changes nothing.
bool MatchBoardName(PlatformInfo* record);
