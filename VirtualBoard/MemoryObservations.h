// What a boot left for the memory-initialisation code: the memory policy as installed (its bytes,
// the buffers block 5 points to, the function each service entry names) and the calls of the
// override-gate PPI. The offsets and sizes below mirror the policy's interface as the memory code
// reads it; they are written here, not taken from the module's headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct OverrideGateCall {
    enum class Kind { Start, Blocked };
    Kind kind = Kind::Start;
    uint32_t value = 0; // OverrideGateStart: its argument; OverrideGateBlocked: the byte answered
};

// The policy's header: its revision and block count (a byte each), the bytes of its blocks, and
// the block directory (the offset of each block, 32 bits each).
inline constexpr uint32_t MEMORY_POLICY_REVISION = 0x10;
inline constexpr uint32_t MEMORY_POLICY_BLOCK_COUNT = 0x11;
inline constexpr uint32_t MEMORY_POLICY_BLOCK_BYTES = 0x14;
inline constexpr uint32_t MEMORY_POLICY_BLOCK_OFFSETS = 0x18;
inline constexpr uint32_t MEMORY_POLICY_MAX_BLOCKS = 64;

// Block 5 of the policy: where its buffers and service table lie.
inline constexpr uint16_t MEMORY_BLOCK_CALLBACKS_ID = 5;
inline constexpr uint32_t MEMORY_CALLBACKS_OFFSET = 0x08; // in block 5
inline constexpr uint32_t MEMORY_CALLBACK_COUNT = 44;
inline constexpr uint32_t MEMORY_BUFFERS_OFFSET = 0xE0; // SpdData, DqByteMap, DqsMap, Rcomp
inline constexpr uint32_t MEMORY_SPD_DATA_SIZE = 2048;
inline constexpr uint32_t MEMORY_DQ_BYTE_MAP_SIZE = 24;
inline constexpr uint32_t MEMORY_DQS_MAP_SIZE = 16;
inline constexpr uint32_t MEMORY_RCOMP_SIZE = 16;

struct MemoryBufferObservation {
    uint32_t address = 0;      // guest address, 0 when block 5 holds none
    std::vector<uint8_t> data; // empty when there is no buffer
};

struct MemoryPolicyObservation {
    uint32_t address = 0;       // guest address of the record (the PPI's interface)
    std::vector<uint8_t> bytes; // header, blocks and the four unused bytes
    // Offset of block 5 in the record, or nullopt when the block directory names none.
    std::optional<uint32_t> callbacksBlock;
    MemoryBufferObservation spdData, dqByteMap, dqsMap, rcomp;
    // The module function each of the 44 entries names ("" where it names none).
    std::vector<std::string> callbackNames;
};

struct MemoryObservations {
    std::optional<MemoryPolicyObservation> policy; // MemoryPolicyPpi as the module installed it
    bool overrideGatePresent = false;
    std::vector<OverrideGateCall> overrideGate; // call order
};

} // namespace vboard
