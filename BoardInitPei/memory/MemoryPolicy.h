// MemoryPolicy: the record the memory-initialisation code (outside this module) trains and maps
// memory from, published as MemoryPolicyPpi. A header with a table of block offsets, then ten
// config blocks back to back, each found by the id in its ConfigBlockHeader. The record is packed
// little-endian and every offset is part of the contract with that code.
#pragma once

#include "memory/ConfigBlocks.h"
#include "pi/PiTypes.h"

inline constexpr uint8_t MEMORY_POLICY_REVISION = 14;
inline constexpr uint32_t MAX_CONFIG_BLOCKS = 64;
inline constexpr uint32_t MEMORY_POLICY_HEADER_SIZE = 280;

struct [[gnu::packed]] MemoryPolicy {
    uint8_t Reserved00[16];
    uint8_t Revision;
    uint8_t BlockCount;
    uint8_t Reserved12[2];
    uint32_t BlockBytes;                     // the sum of the appended blocks' Size fields
    uint32_t BlockOffset[MAX_CONFIG_BLOCKS]; // from the start of the record; unused entries 0
};
static_assert(sizeof(MemoryPolicy) == MEMORY_POLICY_HEADER_SIZE);
static_assert(offsetof(MemoryPolicy, Revision) == 0x10);
static_assert(offsetof(MemoryPolicy, BlockCount) == 0x11);
static_assert(offsetof(MemoryPolicy, BlockBytes) == 0x14);
static_assert(offsetof(MemoryPolicy, BlockOffset) == 0x18);

// The record as CreateMemoryPolicy builds it from ConfigBlockTable. Readers find the blocks
// through BlockOffset; this layout pins where those offsets point.
struct [[gnu::packed]] MemoryPolicyRecord {
    MemoryPolicy Header;
    MemoryConfigBlock0 Block0;
    MemoryConfigBlock1 Block1;
    MemoryConfigBlock2 Block2;
    MemoryConfigBlock3 Block3;
    MemoryConfigBlock4 Block4;
    MemoryConfigBlock5 Block5;
    MemoryConfigBlock6 Block6;
    MemoryConfigBlock7 Block7;
    MemoryConfigBlock8 Block8;
    MemoryConfigBlock9 Block9;
    uint8_t Unused[4]; // allocated with the record, never written
};
static_assert(sizeof(MemoryPolicyRecord) == 1301);
static_assert(offsetof(MemoryPolicyRecord, Block0) == 280);
static_assert(offsetof(MemoryPolicyRecord, Block1) == 381);
static_assert(offsetof(MemoryPolicyRecord, Block2) == 529);
static_assert(offsetof(MemoryPolicyRecord, Block3) == 565);
static_assert(offsetof(MemoryPolicyRecord, Block4) == 705);
static_assert(offsetof(MemoryPolicyRecord, Block5) == 953);
static_assert(offsetof(MemoryPolicyRecord, Block6) == 1225);
static_assert(offsetof(MemoryPolicyRecord, Block7) == 1237);
static_assert(offsetof(MemoryPolicyRecord, Block8) == 1249);
static_assert(offsetof(MemoryPolicyRecord, Block9) == 1269);
static_assert(offsetof(MemoryPolicyRecord, Unused) == 1297);

// One row of the built-in list the policy is built from.
struct ConfigBlockTableEntry {
    uint16_t Id;
    uint16_t Revision;
    uint16_t Size;
};

inline constexpr uint32_t CONFIG_BLOCK_COUNT = 10;
inline constexpr ConfigBlockTableEntry ConfigBlockTable[CONFIG_BLOCK_COUNT] = {
    {0, 2, sizeof(MemoryConfigBlock0)}, {1, 5, sizeof(MemoryConfigBlock1)},
    {2, 3, sizeof(MemoryConfigBlock2)}, {3, 2, sizeof(MemoryConfigBlock3)},
    {4, 9, sizeof(MemoryConfigBlock4)}, {5, 9, sizeof(MemoryConfigBlock5)},
    {6, 1, sizeof(MemoryConfigBlock6)}, {7, 1, sizeof(MemoryConfigBlock7)},
    {8, 1, sizeof(MemoryConfigBlock8)}, {9, 1, sizeof(MemoryConfigBlock9)},
};

consteval uint32_t ConfigBlockTableBytes() {
    uint32_t sum = 0;
    for (const ConfigBlockTableEntry& entry : ConfigBlockTable) {
        sum += entry.Size;
    }
    return sum;
}
inline constexpr uint32_t CONFIG_BLOCK_BYTES = ConfigBlockTableBytes();
// The allocation holds four bytes more than the header and the blocks.
inline constexpr uint32_t MEMORY_POLICY_ALLOCATION = 284 + CONFIG_BLOCK_BYTES;
static_assert(CONFIG_BLOCK_BYTES == 1017);
static_assert(MEMORY_POLICY_ALLOCATION == sizeof(MemoryPolicyRecord));

// Builds the record in zeroed pool memory with every block at its defaults; on success stores
// its address through `policy`. STATUS_OUT_OF_RESOURCES when the record cannot be allocated.
[[nodiscard]] StatusCode CreateMemoryPolicy(MemoryPolicy** policy);
// Writes the defaults of block `id` into a zeroed block whose header is written. STATUS_NOT_FOUND
// for id 9 and above (which have none); STATUS_OUT_OF_RESOURCES when a block-5 buffer cannot be
// allocated.
[[nodiscard]] StatusCode LoadConfigBlockDefaults(void* block, uint16_t id);
// Finds block `id` through the offset table. STATUS_INVALID_PARAMETER for an id of
// MAX_CONFIG_BLOCKS or more, STATUS_NOT_FOUND when no block has the id; `block` is then unchanged.
[[nodiscard]] StatusCode GetConfigBlock(const MemoryPolicy* policy, uint16_t id, void** block);
// Fills the record from the built-in settings, variables, the board and the processor
// (MemoryConfiguration.cpp). Always STATUS_SUCCESS.
StatusCode UpdateMemoryPolicy(MemoryPolicy* policy);
