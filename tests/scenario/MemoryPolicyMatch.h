// Comparing the memory policy two backends installed: every byte the same except the fields that
// hold addresses, which must name the same thing: a pool address the same pool offset, a service
// table entry the same module function. The buffers behind block 5 must hold the same bytes.
#pragma once

#include "BootRecord.h"
#include "memory/MemoryPolicy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

struct PointerField {
    uint32_t offset; // in the record
    uint32_t size;
};

// The pool addresses of the record: the two variable copies and block 5's four buffers.
inline constexpr PointerField MEMORY_POLICY_POOL_POINTERS[] = {
    {offsetof(MemoryPolicyRecord, Block0.MemoryConfigData), 4},
    {offsetof(MemoryPolicyRecord, Block1.SaPegData), 4},
    {offsetof(MemoryPolicyRecord, Block5.SpdData), 4},
    {offsetof(MemoryPolicyRecord, Block5.DqByteMapData), 4},
    {offsetof(MemoryPolicyRecord, Block5.DqsMapData), 4},
    {offsetof(MemoryPolicyRecord, Block5.Rcomp), 4},
};
inline constexpr PointerField MEMORY_POLICY_CODE_POINTERS = {
    offsetof(MemoryPolicyRecord, Block5.Callbacks), sizeof(MemoryInitCallbacks)};
// The memory code's own debug hook, a board entry wherever each backend put it: both there or
// both absent.
inline constexpr PointerField MEMORY_POLICY_HOOK_POINTER = {
    offsetof(MemoryPolicyRecord, Block5.DebugHookFunction), 4};

inline uint32_t RecordWord(const std::vector<uint8_t>& bytes, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// A pool address as its offset from the pool base; 0 stays 0 (no buffer).
inline int64_t PoolOffset(uint32_t address, uint32_t poolBase) {
    return address == 0 ? -1 : int64_t{address} - poolBase;
}

inline void ExpectSameMemoryPolicy(const vboard::BootRecord& a, const vboard::BootRecord& b) {
    ASSERT_EQ(a.memory.policy.has_value(), b.memory.policy.has_value());
    if (!a.memory.policy) {
        return;
    }
    const vboard::MemoryPolicyObservation& x = *a.memory.policy;
    const vboard::MemoryPolicyObservation& y = *b.memory.policy;
    ASSERT_EQ(x.bytes.size(), sizeof(MemoryPolicyRecord));
    ASSERT_EQ(y.bytes.size(), sizeof(MemoryPolicyRecord));
    std::vector<uint8_t> left = x.bytes;
    std::vector<uint8_t> right = y.bytes;
    for (const PointerField& field : MEMORY_POLICY_POOL_POINTERS) {
        EXPECT_EQ(PoolOffset(RecordWord(left, field.offset), a.poolBase),
                  PoolOffset(RecordWord(right, field.offset), b.poolBase))
            << "pool pointer at " << field.offset;
        std::memset(left.data() + field.offset, 0, field.size);
        std::memset(right.data() + field.offset, 0, field.size);
    }
    EXPECT_EQ(RecordWord(left, MEMORY_POLICY_HOOK_POINTER.offset) != 0,
              RecordWord(right, MEMORY_POLICY_HOOK_POINTER.offset) != 0);
    std::memset(left.data() + MEMORY_POLICY_HOOK_POINTER.offset, 0,
                MEMORY_POLICY_HOOK_POINTER.size);
    std::memset(right.data() + MEMORY_POLICY_HOOK_POINTER.offset, 0,
                MEMORY_POLICY_HOOK_POINTER.size);
    EXPECT_EQ(x.callbackNames, y.callbackNames);
    std::memset(left.data() + MEMORY_POLICY_CODE_POINTERS.offset, 0,
                MEMORY_POLICY_CODE_POINTERS.size);
    std::memset(right.data() + MEMORY_POLICY_CODE_POINTERS.offset, 0,
                MEMORY_POLICY_CODE_POINTERS.size);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i], right[i]) << "first difference at record byte " << i;
    }
    EXPECT_EQ(x.spdData.data, y.spdData.data);
    EXPECT_EQ(x.dqByteMap.data, y.dqByteMap.data);
    EXPECT_EQ(x.dqsMap.data, y.dqsMap.data);
    EXPECT_EQ(x.rcomp.data, y.rcomp.data);
}
