// The boards this firmware tells apart by the product name in their FRU EEPROM, in the order they
// are tried: the first row whose name is a prefix of the FRU name wins, so "mini Pellun ULT" must
// come before "Pellun ULT".
#pragma once

#include "pi/PiTypes.h"

// The product name is read into a buffer of this size; longer names are cut.
inline constexpr uint32_t FRU_NAME_BUFFER_SIZE = 22;
inline constexpr uint8_t BOARD_SKU_DEFAULT = 1;

struct BoardNameRow {
    char Name[FRU_NAME_BUFFER_SIZE]; // not NUL-terminated when it fills the buffer
    uint8_t Length;
    uint16_t BoardId;
    uint8_t BoardSku;
};

consteval BoardNameRow BoardRow(const char* name, uint16_t boardId, uint8_t boardSku) {
    BoardNameRow row{};
    uint8_t length = 0;
    for (; name[length] != '\0'; ++length) {
        row.Name[length] = name[length];
    }
    row.Length = length;
    row.BoardId = boardId;
    row.BoardSku = boardSku;
    return row;
}

inline constexpr BoardNameRow BOARD_NAME_TABLE[] = {
    BoardRow("mini Pellun ULT", 0x57, 2), BoardRow("Pellun ULT", 0x56, 2),
    BoardRow("Pellun A0", 0x55, 2),       BoardRow("Pellun X0", 0x54, 2),
    BoardRow("OsterValley", 0x58, 1),
};
