// Reads the memory policy the way the memory-initialisation code finds it: the record behind
// MemoryPolicyPpi, its size from the header (284 + BlockBytes), block 5 through the block
// directory. This mirrors the module's layout from the outside; it includes none of its headers.
#include "ObserveMemory.h"

#include "pi/Guids.h"

#include <cstring>

namespace vboard {

namespace {

constexpr uint32_t RECORD_EXTRA_BYTES = 284; // header and four unused bytes
// Caps the copy when the header states a very large block size: 0x20000 block bytes still give a
// 0x10000-byte copy.
constexpr uint32_t RECORD_MAX_BYTES = 0x10000;

// Does no bounds check: the caller must know that four bytes exist at `offset`. memcpy allows any
// alignment.
uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Keeps the address even when nothing could be copied, so a null pointer can be told from one that
// led to no bytes.
MemoryBufferObservation Buffer(Guest& guest, uint32_t address, uint32_t size) {
    MemoryBufferObservation buffer;
    buffer.address = address;
    if (address != 0) {
        buffer.data = CopyGuestBytes(guest, address, size);
    }
    return buffer;
}

// Returns the offset, from the start of the record, of the first block with this id. The bytes
// must cover the count and the directory entries, which are read without a check here.
std::optional<uint32_t> FindBlock(const std::vector<uint8_t>& bytes, uint16_t id) {
    // The count comes from guest memory; the cap keeps the loop within the directory's entries.
    const uint32_t count =
        std::min<uint32_t>(bytes[MEMORY_POLICY_BLOCK_COUNT], MEMORY_POLICY_MAX_BLOCKS);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Word(bytes, MEMORY_POLICY_BLOCK_OFFSETS + 4 * i);
        // The id is the block's first two bytes, low byte first: 05 00 is block 5.
        if (offset + 6 <= bytes.size() && (bytes[offset] | bytes[offset + 1] << 8) == id) {
            return offset;
        }
    }
    return std::nullopt;
}

// Uses the first memory policy the module installed and returns as much as could be read: the
// address alone, then the bytes, then the callbacks and buffers. nullopt means that the module
// installed no such PPI, not that reading it failed.
std::optional<MemoryPolicyObservation> ObservePolicy(const std::vector<PpiRecord>& ppis,
                                                     Guest& guest) {
    for (const PpiRecord& ppi : ppis) {
        if (!ppi.installedByModule ||
            std::memcmp(&ppi.guid, &MEMORY_POLICY_PPI_GUID, sizeof(Guid)) != 0) {
            continue;
        }
        MemoryPolicyObservation policy;
        policy.address = ppi.interface;
        // The full size is known only from a field in the record, so the fixed part is copied
        // first.
        const std::vector<uint8_t> header = CopyGuestBytes(
            guest, ppi.interface, MEMORY_POLICY_BLOCK_OFFSETS + 4 * MEMORY_POLICY_MAX_BLOCKS);
        if (header.empty()) {
            return policy;
        }
        const uint32_t size = std::min(RECORD_EXTRA_BYTES + Word(header, MEMORY_POLICY_BLOCK_BYTES),
                                       RECORD_MAX_BYTES);
        policy.bytes = CopyGuestBytes(guest, ppi.interface, size);
        // The longer copy can come back empty although the header was readable; the header's bytes
        // are then kept so that the block directory can still be searched.
        if (policy.bytes.empty()) {
            policy.bytes = header;
        }
        policy.callbacksBlock = FindBlock(policy.bytes, MEMORY_BLOCK_CALLBACKS_ID);
        // The 16 bytes are the four buffer pointers read below. A block too short for them is
        // treated as not found.
        if (!policy.callbacksBlock ||
            *policy.callbacksBlock + MEMORY_BUFFERS_OFFSET + 16 > policy.bytes.size()) {
            policy.callbacksBlock.reset();
            return policy;
        }
        const uint32_t block = *policy.callbacksBlock;
        for (uint32_t i = 0; i < MEMORY_CALLBACK_COUNT; ++i) {
            // A null entry keeps its place as an empty name, so callbackNames[i] stays callback i.
            const uint32_t entry = Word(policy.bytes, block + MEMORY_CALLBACKS_OFFSET + 4 * i);
            policy.callbackNames.push_back(entry == 0 ? "" : guest.ModuleFunctionAt(entry));
        }
        const uint32_t buffers = block + MEMORY_BUFFERS_OFFSET;
        policy.spdData = Buffer(guest, Word(policy.bytes, buffers), MEMORY_SPD_DATA_SIZE);
        policy.dqByteMap = Buffer(guest, Word(policy.bytes, buffers + 4), MEMORY_DQ_BYTE_MAP_SIZE);
        policy.dqsMap = Buffer(guest, Word(policy.bytes, buffers + 8), MEMORY_DQS_MAP_SIZE);
        policy.rcomp = Buffer(guest, Word(policy.bytes, buffers + 12), MEMORY_RCOMP_SIZE);
        return policy;
    }
    return std::nullopt;
}

} // namespace

MemoryObservations ObserveMemory(const std::vector<PpiRecord>& ppis, Guest& guest,
                                 const OtherModules& modules) {
    MemoryObservations memory;
    memory.policy = ObservePolicy(ppis, guest);
    // Without a gate the record keeps its initial values, so an absent gate differs from one that
    // was never called.
    if (const auto* gate = modules.overrideGate()) {
        memory.overrideGatePresent = true;
        memory.overrideGate = gate->Calls();
    }
    return memory;
}

// Needs record.memory, record.ppis and record.ppiData filled in first. A second call would insert
// the policy again.
void AddMemoryPolicyData(BootRecord& record) {
    if (!record.memory.policy) {
        return;
    }
    const MemoryPolicyObservation& policy = *record.memory.policy;
    // The PPI data is in install order: the memory policy goes before the first record whose
    // PPI the module installed after it.
    auto installIndex = [&record](uint32_t interface) {
        for (size_t i = 0; i < record.ppis.size(); ++i) {
            if (record.ppis[i].interface == interface) {
                return i;
            }
        }
        // An interface that matches no PPI counts as installed last.
        return record.ppis.size();
    };
    const size_t memoryIndex = installIndex(policy.address);
    auto at = record.ppiData.begin();
    // With install places 0, 2 and 5 in the data and the memory policy at 3, the loop stops at the
    // third record and the policy goes in before it.
    while (at != record.ppiData.end() && installIndex(at->interface) < memoryIndex) {
        ++at;
    }
    record.ppiData.insert(at, PpiDataRecord{MEMORY_POLICY_PPI_GUID, policy.address, policy.bytes});
}

} // namespace vboard
