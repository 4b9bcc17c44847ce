/*
 * Builds the memory policy as one zeroed pool allocation and finds blocks in it by id.
 * CreateMemoryPolicy appends one block per ConfigBlockTable row, writing each header before the
 * next block is placed because its Size gives the next offset. GetConfigBlock then searches
 * through the same BlockOffset table.
 */
#include "memory/MemoryPolicy.h"

#include "core/PeiServicesHelpers.h"

namespace {

ConfigBlockHeader* BlockAt(MemoryPolicy* policy, uint32_t offset) {
    return reinterpret_cast<ConfigBlockHeader*>(reinterpret_cast<uint8_t*>(policy) + offset);
}

} // namespace

// When the allocation fails, the caller's pointer is left unwritten.
StatusCode CreateMemoryPolicy(MemoryPolicy** policy) {
    auto* record = static_cast<MemoryPolicy*>(AllocateZeroPool(MEMORY_POLICY_ALLOCATION));
    if (record == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    record->Revision = MEMORY_POLICY_REVISION;
    for (const ConfigBlockTableEntry& entry : ConfigBlockTable) {
        if (record->BlockCount >= MAX_CONFIG_BLOCKS) {
            break;
        }
        uint32_t offset = MEMORY_POLICY_HEADER_SIZE;
        if (record->BlockCount != 0) {
            const uint32_t previous = record->BlockOffset[record->BlockCount - 1];
            // Block 0 starts at 280 and takes 101 bytes, so block 1 starts at 381.
            offset = previous + BlockAt(record, previous)->Size;
        }
        record->BlockOffset[record->BlockCount] = offset;
        ConfigBlockHeader* header = BlockAt(record, offset);
        header->Id = entry.Id;
        header->Revision = entry.Revision;
        header->Size = entry.Size;
        ++record->BlockCount;
        record->BlockBytes += entry.Size;
        // A block-5 buffer that could not be allocated leaves that block partly filled; the
        // policy is still completed and installed.
        (void)LoadConfigBlockDefaults(header, entry.Id);
    }
    *policy = record;
    return STATUS_SUCCESS;
}

StatusCode GetConfigBlock(const MemoryPolicy* policy, uint16_t id, void** block) {
    if (id >= MAX_CONFIG_BLOCKS) {
        return STATUS_INVALID_PARAMETER;
    }
    // BlockCount is a byte and could hold up to 255; the second bound keeps the index inside the
    // 64 offsets.
    for (uint32_t i = 0; i < policy->BlockCount && i < MAX_CONFIG_BLOCKS; ++i) {
        auto* header = reinterpret_cast<const ConfigBlockHeader*>(
            reinterpret_cast<const uint8_t*>(policy) + policy->BlockOffset[i]);
        if (header->Id == id) {
            *block = const_cast<ConfigBlockHeader*>(header);
            // The result points into the record, so writes through it change the policy itself.
            return STATUS_SUCCESS;
        }
    }
    return STATUS_NOT_FOUND;
}
