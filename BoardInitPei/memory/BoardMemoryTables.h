// How the memory devices are wired on each board this firmware family knows: SPD addresses, the
// DQ byte and DQS lane maps, the compensation resistors and targets, and a few board-class
// values. One row per board; a board without a row takes BOARD_MEMORY_OTHER.
#pragma once

#include "memory/ConfigBlocks.h"
#include "pi/PiTypes.h"

inline constexpr DqByteMap DQ_A = {
    {0x0F, 0xF0, 0x00, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0x33, 0xCC, 0x00, 0xCC, 0x33, 0xCC, 0x33, 0x00, 0xFF, 0x00, 0xFF, 0x00}};
inline constexpr DqByteMap DQ_B = {
    {0x0F, 0xF0, 0x00, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0x0F, 0xF0, 0x00, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0xFF, 0x00, 0xFF, 0x00}};
inline constexpr DqByteMap DQ_C = {
    {0x0F, 0xF0, 0x00, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0x0F, 0xF0, 0x00, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0xFF, 0x00, 0xFF, 0x00}};
inline constexpr DqByteMap DQ_D = {
    {0x0F, 0xF0, 0x00, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xCC, 0x33, 0x00, 0x33, 0xCC, 0x33, 0xCC, 0x00, 0xFF, 0x00, 0xFF, 0x00}};

inline constexpr DqsMap DQS_A = {{0, 1, 3, 2, 4, 5, 6, 7}, {1, 0, 4, 5, 2, 3, 6, 7}};
inline constexpr DqsMap DQS_B = {{0, 3, 1, 2, 4, 7, 6, 5}, {5, 6, 0, 3, 4, 7, 2, 1}};
inline constexpr DqsMap DQS_C = {{2, 0, 3, 1, 5, 7, 6, 4}, {3, 1, 6, 4, 2, 0, 5, 7}};
inline constexpr DqsMap DQS_D = {{1, 0, 3, 2, 5, 4, 6, 7}, {2, 3, 1, 0, 6, 4, 5, 7}};
inline constexpr DqsMap DQS_E = {{3, 1, 0, 2, 4, 7, 6, 5}, {0, 3, 2, 1, 6, 5, 4, 7}};
inline constexpr DqsMap DQS_F = {{1, 2, 0, 3, 5, 6, 4, 7}, {2, 1, 5, 6, 0, 3, 7, 4}};
inline constexpr DqsMap DQS_G = {{0, 1, 2, 3, 4, 5, 6, 7}, {2, 1, 0, 3, 6, 5, 4, 7}};

inline constexpr RcompValues R_A = {{200, 81, 162}, {100, 40, 40, 23, 40}};
inline constexpr RcompValues R_B = {{121, 81, 100}, {100, 40, 20, 20, 26}};
inline constexpr RcompValues R_C = {{121, 75, 100}, {60, 26, 20, 20, 26}};
inline constexpr RcompValues R_D = {{200, 121, 162}, {100, 40, 40, 23, 40}};

// The defaults block 5's buffers start with.
inline constexpr const DqByteMap& DEFAULT_DQ_BYTE_MAP = DQ_A;
inline constexpr const DqsMap& DEFAULT_DQS_MAP = DQS_A;
inline constexpr const RcompValues& DEFAULT_RCOMP = R_A;

using SpdAddressSet = uint8_t[SPD_DEVICE_COUNT];
inline constexpr SpdAddressSet SPD_1 = {0xA0, 0xA2, 0xA4, 0xA6};
inline constexpr SpdAddressSet SPD_2 = {0xA2, 0xA0, 0xA2, 0xA0};

// What block 1 +0x78 and +0x6C receive.
enum class Block1Profile : uint8_t {
    Cleared,  // +0x78 and +0x6C become 0
    Standard, // +0x78 from its setting, +0x6C 0x01050016
    Compact,  // +0x78 from its setting, +0x6C 0x01030012
};

struct BoardMemoryRow {
    uint16_t BoardId;
    uint8_t BoardClass;       // block 0 +0x30
    bool SetsWord46;          // block 0 +0x46 becomes 0x100
    bool SetsBlock4Bit26;     // block 4 +0x64 bit 26
    const SpdAddressSet* Spd; // block 0 +0x06
    uint8_t Block4ByteC6;
    bool SetsBlock4Bit3;            // block 4 +0x64 bit 3, before the tables are copied
    const DqByteMap* DqByteMapData; // null: the buffer keeps its contents
    const DqsMap* DqsMapData;
    const RcompValues* Rcomp;
    Block1Profile Block1;
};

// Copies the resistors, then the targets, into the Rcomp buffer.
void CopyRcomp(RcompValues* buffer, const RcompValues& values);

// The row of `boardId`, or BOARD_MEMORY_OTHER.
const BoardMemoryRow& FindBoardMemoryRow(uint16_t boardId);

// Block 0 +0x30/+0x46/+0x06..+0x09, block 4 +0x64 bits 26 and 3 and +0xC6, and the block-5
// buffers (DQ, DQS, resistors, targets, in this order) from the board's row.
void ApplyBoardMemoryDescription(uint16_t boardId, MemoryConfigBlock0* block0,
                                 MemoryConfigBlock4* block4, MemoryConfigBlock5* block5);
// Block 1 +0x78 and +0x6C from the board's row; `byte78Setting` is what a board that keeps the
// field receives.
void ApplyBoardBlock1Profile(uint16_t boardId, uint8_t byte78Setting, MemoryConfigBlock1* block1);
