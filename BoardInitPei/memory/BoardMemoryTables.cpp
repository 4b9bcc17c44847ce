/*
 * Turns a board id into that board's memory wiring and writes it into config blocks 0, 1, 4 and 5.
 * The rows are built at compile time by small helpers, and static assertions check their count,
 * their order and a few known boards. Both apply functions look the row up through
 * FindBoardMemoryRow, which falls back to a default row, so an unknown board id is no error. They
 * are meant to run on blocks that already hold their defaults, because a row replaces some fields
 * outright and leaves others as they were.
 */
#include "memory/BoardMemoryTables.h"

#include "core/MemoryString.h"

namespace {

// The same value LoadBlock1Defaults puts into Word6C, so a Standard board ends with the default
// there.
constexpr uint32_t BLOCK1_WORD6C_STANDARD = 0x01050016;
constexpr uint32_t BLOCK1_WORD6C_COMPACT = 0x01030012;
// Written only for rows wrapped in WithWord46, here 0x73 and 0x74; for other boards Word46 keeps
// its earlier value.
constexpr uint16_t BLOCK0_WORD46_WIDE = 0x100;

using enum Block1Profile;

// A board that takes the default description: no table copied, SPD-1, block 1 cleared.
consteval BoardMemoryRow Plain(uint16_t boardId, uint8_t boardClass) {
    // The values are positional and must follow the field order of BoardMemoryRow. The null
    // pointers make the apply step leave the block 5 buffers alone, while the SPD set and the zero
    // ByteC6 are still written.
    return {boardId, boardClass, false,   false,   &SPD_1, 0,
            false,   nullptr,    nullptr, nullptr, Cleared};
}

// A board that copies its own compensation values and possibly lane maps.
consteval BoardMemoryRow Wired(uint16_t boardId, uint8_t boardClass, const SpdAddressSet& spd,
                               uint8_t byteC6, bool bit3, const DqByteMap* dq, const DqsMap* dqs,
                               const RcompValues& rcomp, Block1Profile block1) {
    // The two false values are SetsWord46 and SetsBlock4Bit26, which WithWord46 and WithBit26
    // switch on afterwards for the few boards that need them.
    return {boardId, boardClass, false, false, &spd, byteC6, bit3, dq, dqs, &rcomp, block1};
}

// Works on its own copy of the row and returns it, so it can wrap a Wired call inside the table
// initialiser.
consteval BoardMemoryRow WithWord46(BoardMemoryRow row) {
    row.SetsWord46 = true;
    return row;
}

consteval BoardMemoryRow WithBit26(BoardMemoryRow row) {
    row.SetsBlock4Bit26 = true;
    return row;
}

// A new row goes in by ascending board id, and the asserted row count below has to change with it.
constexpr BoardMemoryRow BOARD_MEMORY_ROWS[] = {
    Wired(0x01, 5, SPD_2, 0, false, nullptr, nullptr, R_A, Cleared),
    Wired(0x02, 5, SPD_1, 1, false, nullptr, nullptr, R_B, Cleared),
    Wired(0x04, 5, SPD_2, 0, false, nullptr, nullptr, R_A, Cleared),
    Wired(0x05, 5, SPD_2, 0, false, nullptr, nullptr, R_A, Cleared),
    Wired(0x08, 5, SPD_1, 0, true, nullptr, nullptr, R_C, Cleared),
    Wired(0x09, 5, SPD_1, 0, false, &DQ_B, &DQS_E, R_A, Cleared),
    Wired(0x0A, 5, SPD_2, 0, false, &DQ_C, &DQS_D, R_A, Cleared),
    Wired(0x0B, 5, SPD_1, 0, true, nullptr, nullptr, R_B, Cleared),
    Wired(0x0C, 5, SPD_1, 2, true, nullptr, nullptr, R_B, Cleared),
    Wired(0x14, 5, SPD_2, 0, false, nullptr, nullptr, R_A, Cleared),
    Wired(0x1B, 5, SPD_1, 0, true, nullptr, nullptr, R_B, Cleared),
    Wired(0x20, 5, SPD_1, 0, false, nullptr, &DQS_C, R_A, Cleared),
    Wired(0x21, 5, SPD_1, 0, false, &DQ_D, &DQS_B, R_A, Cleared),
    Wired(0x23, 5, SPD_1, 0, false, nullptr, &DQS_F, R_A, Cleared),
    Wired(0x40, 1, SPD_1, 0, false, nullptr, nullptr, R_C, Standard),
    Wired(0x41, 1, SPD_1, 2, false, nullptr, nullptr, R_C, Standard),
    Wired(0x42, 1, SPD_1, 2, true, nullptr, nullptr, R_C, Standard),
    Wired(0x43, 1, SPD_1, 0, false, nullptr, nullptr, R_C, Standard),
    Wired(0x44, 1, SPD_1, 2, true, nullptr, nullptr, R_C, Standard),
    Wired(0x45, 1, SPD_1, 2, true, nullptr, nullptr, R_C, Standard),
    Wired(0x46, 1, SPD_1, 0, false, nullptr, nullptr, R_C, Standard),
    WithBit26(Wired(0x48, 5, SPD_2, 0, false, &DQ_C, &DQS_G, R_D, Standard)),
    Wired(0x49, 1, SPD_1, 0, false, nullptr, nullptr, R_C, Standard),
    Wired(0x51, 1, SPD_1, 0, false, nullptr, nullptr, R_C, Standard),
    Plain(0x54, 5),
    Plain(0x55, 5),
    Plain(0x56, 5),
    Plain(0x57, 5),
    Wired(0x58, 1, SPD_1, 0, true, nullptr, nullptr, R_C, Cleared),
    WithWord46(Wired(0x73, 7, SPD_1, 2, true, nullptr, nullptr, R_C, Compact)),
    WithWord46(Wired(0x74, 7, SPD_1, 2, true, nullptr, nullptr, R_C, Compact)),
};

// The id 0xFFFF is a placeholder outside the searched table. Board 0x47, for example, has no row
// and ends up here with board class 0.
constexpr BoardMemoryRow BOARD_MEMORY_OTHER = Plain(0xFFFF, 0);

// A linear search that is constexpr so that the assertions below can query the table during
// compilation.
constexpr const BoardMemoryRow* FindRow(uint16_t boardId) {
    for (const BoardMemoryRow& row : BOARD_MEMORY_ROWS) {
        if (row.BoardId == boardId) {
            return &row;
        }
    }
    return nullptr;
}

// Comparing neighbours with >= rejects a repeated id as well as a misplaced one, so one pass
// proves both properties.
consteval bool RowsAreUniqueAndAscending() {
    for (uint32_t i = 1; i < sizeof(BOARD_MEMORY_ROWS) / sizeof(BOARD_MEMORY_ROWS[0]); ++i) {
        if (BOARD_MEMORY_ROWS[i - 1].BoardId >= BOARD_MEMORY_ROWS[i].BoardId) {
            return false;
        }
    }
    return true;
}
static_assert(sizeof(BOARD_MEMORY_ROWS) / sizeof(BOARD_MEMORY_ROWS[0]) == 31);
static_assert(RowsAreUniqueAndAscending());
// The boards this firmware identifies: the default board and 0x54..0x58.
static_assert(FindRow(0x42)->BoardClass == 1 && FindRow(0x42)->SetsBlock4Bit3 &&
              FindRow(0x42)->Rcomp == &R_C && FindRow(0x42)->Block1 == Standard);
static_assert(FindRow(0x57)->BoardClass == 5 && FindRow(0x57)->Rcomp == nullptr);
static_assert(FindRow(0x58)->BoardClass == 1 && FindRow(0x58)->Block1 == Cleared);
static_assert(FindRow(0x47) == nullptr);
static_assert(FindRow(0x48)->SetsBlock4Bit26 && FindRow(0x48)->Spd == &SPD_2);

} // namespace

// The result refers to constant data with static lifetime, so a caller may keep the reference.
const BoardMemoryRow& FindBoardMemoryRow(uint16_t boardId) {
    const BoardMemoryRow* row = FindRow(boardId);
    return row != nullptr ? *row : BOARD_MEMORY_OTHER;
}

// The three block pointers are used without a null check; only the block 5 buffers may be missing.
void ApplyBoardMemoryDescription(uint16_t boardId, MemoryConfigBlock0* block0,
                                 MemoryConfigBlock4* block4, MemoryConfigBlock5* block5) {
    const BoardMemoryRow& row = FindBoardMemoryRow(boardId);
    block0->BoardClass = row.BoardClass;
    // A row without this flag does not clear the word.
    if (row.SetsWord46) {
        block0->Word46 = BLOCK0_WORD46_WIDE;
    }
    // Bit 26 is only ever added here. LoadBlock4Defaults may already have set it for the host
    // bridge, and a row with false leaves that in place.
    if (row.SetsBlock4Bit26) {
        block4->Flags64 = BLOCK4_FLAGS64_BIT26.Put(block4->Flags64, 1);
    }
    MemCopy(block0->SpdAddress, *row.Spd, sizeof(SpdAddressSet));
    block4->ByteC6 = row.Block4ByteC6;
    if (row.SetsBlock4Bit3) {
        block4->Flags64 = BLOCK4_FLAGS64_BIT3.Put(block4->Flags64, 1);
    }
    // A null table in the row keeps the default map, and a null buffer is what remains when
    // LoadBlock5Defaults stopped at a failed allocation.
    if (row.DqByteMapData != nullptr && block5->DqByteMapData != nullptr) {
        MemCopy(block5->DqByteMapData, row.DqByteMapData, sizeof(DqByteMap));
    }
    if (row.DqsMapData != nullptr && block5->DqsMapData != nullptr) {
        MemCopy(block5->DqsMapData, row.DqsMapData, sizeof(DqsMap));
    }
    if (row.Rcomp != nullptr && block5->Rcomp != nullptr) {
        CopyRcomp(block5->Rcomp, *row.Rcomp);
    }
}

void ApplyBoardBlock1Profile(uint16_t boardId, uint8_t byte78Setting, MemoryConfigBlock1* block1) {
    switch (FindBoardMemoryRow(boardId).Block1) {
    case Standard:
        block1->Byte78 = byte78Setting;
        block1->Word6C = BLOCK1_WORD6C_STANDARD;
        break;
    case Compact:
        block1->Byte78 = byte78Setting;
        block1->Word6C = BLOCK1_WORD6C_COMPACT;
        break;
    // Cleared is not the same as untouched: it replaces the defaults 1 and 0x01050016 with zero
    // and ignores byte78Setting.
    case Cleared:
        block1->Byte78 = 0;
        block1->Word6C = 0;
        break;
    }
}

// The two copies cover bytes 0 to 5 and 6 to 15, together the whole 16-byte structure.
void CopyRcomp(RcompValues* buffer, const RcompValues& values) {
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    const auto* from = reinterpret_cast<const uint8_t*>(&values);
    MemCopy(bytes + offsetof(RcompValues, Resistors), from + offsetof(RcompValues, Resistors),
            sizeof(RcompValues::Resistors));
    MemCopy(bytes + offsetof(RcompValues, Targets), from + offsetof(RcompValues, Targets),
            sizeof(RcompValues::Targets));
}
