// The memory (system-agent) policy that the memory-initialisation code reads from
// MemoryPolicyPpi: its creation with the defaults of every config block, and its update from the
// built-in settings, variables and board tables.
//
// Not built yet: MemoryPolicyPlaceholder.cpp creates a record that is only the policy header
// (revision, no config blocks) and leaves it unchanged in the update, so the policy sequence
// already allocates, fills and installs the PPI in its place.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint8_t MEMORY_POLICY_REVISION = 14;
inline constexpr uint32_t MEMORY_POLICY_HEADER_SIZE = 280;
inline constexpr uint32_t MAX_CONFIG_BLOCKS = 64;

struct [[gnu::packed]] MemoryPolicyHeader {
    uint8_t Reserved00[16];
    uint8_t Revision;
    uint8_t BlockCount;
    uint8_t Reserved12[2];
    uint32_t BlockBytes; // the sizes of the appended blocks, summed
    uint32_t BlockOffset[MAX_CONFIG_BLOCKS];
};
static_assert(sizeof(MemoryPolicyHeader) == MEMORY_POLICY_HEADER_SIZE);
static_assert(offsetof(MemoryPolicyHeader, Revision) == 0x10);
static_assert(offsetof(MemoryPolicyHeader, BlockCount) == 0x11);
static_assert(offsetof(MemoryPolicyHeader, BlockBytes) == 0x14);
static_assert(offsetof(MemoryPolicyHeader, BlockOffset) == 0x18);

struct MemoryPolicy;

// Stores the new record's address in `*policy`; STATUS_OUT_OF_RESOURCES and no record when the
// allocation fails.
[[nodiscard]] StatusCode CreateMemoryPolicy(MemoryPolicy** policy);
StatusCode UpdateMemoryPolicy(MemoryPolicy* policy);
