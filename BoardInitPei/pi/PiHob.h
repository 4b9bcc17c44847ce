// Hand-off block (HOB) layouts of the PI specification, as far as the module and the board use
// them. Every field is naturally aligned, so no packing is needed; the asserts pin the layout.
#pragma once

#include "pi/PiTypes.h"

// Describes records that lie back to back in memory as one list, which carries facts from PEI to
// later phases. A reader starts at the hand-off HOB, looks at the type in the common header, casts
// to the matching struct and adds the length to reach the next record, until it meets the end
// type. Because each struct opens with that header, a reader can step over a type it doesn't know.
inline constexpr uint16_t HOB_TYPE_HANDOFF = 0x0001;
inline constexpr uint16_t HOB_TYPE_MEMORY_ALLOCATION = 0x0002;
inline constexpr uint16_t HOB_TYPE_RESOURCE_DESCRIPTOR = 0x0003;
inline constexpr uint16_t HOB_TYPE_GUID_EXTENSION = 0x0004;
inline constexpr uint16_t HOB_TYPE_CPU = 0x0006;
// Retires a HOB in place: its length stays valid, so a walk still steps over it to the next one.
inline constexpr uint16_t HOB_TYPE_UNUSED = 0xFFFE;
inline constexpr uint16_t HOB_TYPE_END_OF_HOB_LIST = 0xFFFF;

// HobLength counts this header and any data behind the struct, and the PI specification keeps it a
// multiple of 8 so that the next HOB starts aligned.
struct HobHeader {
    uint16_t HobType;
    uint16_t HobLength;
    uint32_t Reserved;
};
static_assert(sizeof(HobHeader) == 8);
static_assert(offsetof(HobHeader, HobLength) == 2 && offsetof(HobHeader, Reserved) == 4);

struct HobHandoffInfoTable {
    HobHeader Header;
    uint32_t Version;
    uint32_t BootMode;
    // These are 64-bit physical addresses even in the IA-32 phase. New HOBs use up free memory
    // from its bottom, and EfiEndOfHobList follows the end marker as it moves.
    uint64_t EfiMemoryTop;
    uint64_t EfiMemoryBottom;
    uint64_t EfiFreeMemoryTop;
    uint64_t EfiFreeMemoryBottom;
    uint64_t EfiEndOfHobList;
};
static_assert(sizeof(HobHandoffInfoTable) == 56);
static_assert(offsetof(HobHandoffInfoTable, Version) == 8);
static_assert(offsetof(HobHandoffInfoTable, BootMode) == 12);
static_assert(offsetof(HobHandoffInfoTable, EfiMemoryTop) == 16);
static_assert(offsetof(HobHandoffInfoTable, EfiMemoryBottom) == 24);
static_assert(offsetof(HobHandoffInfoTable, EfiFreeMemoryTop) == 32);
static_assert(offsetof(HobHandoffInfoTable, EfiFreeMemoryBottom) == 40);
static_assert(offsetof(HobHandoffInfoTable, EfiEndOfHobList) == 48);

// The payload follows directly, at hob + 1, and Name tells a reader its layout. The TCO time-out
// HOB asks for 24 + 4 = 28 bytes, which take 32 in the list.
struct HobGuidType {
    HobHeader Header;
    Guid Name;
};
static_assert(sizeof(HobGuidType) == 24);
static_assert(offsetof(HobGuidType, Name) == 8);

// Resource types and attributes the module builds or reads in descriptor HOBs.
inline constexpr uint32_t RESOURCE_SYSTEM_MEMORY = 0;
inline constexpr uint32_t RESOURCE_MEMORY_MAPPED_IO = 1;
inline constexpr uint32_t RESOURCE_MEMORY_RESERVED = 5;
// The first three bits give the state of the range. The cacheability bits say what it supports,
// not how it is cached now, so several may be set together.
inline constexpr uint32_t RESOURCE_ATTRIBUTE_PRESENT = 0x0001;
inline constexpr uint32_t RESOURCE_ATTRIBUTE_INITIALIZED = 0x0002;
inline constexpr uint32_t RESOURCE_ATTRIBUTE_TESTED = 0x0004;
inline constexpr uint32_t RESOURCE_ATTRIBUTE_UNCACHEABLE = 0x0400;
inline constexpr uint32_t RESOURCE_ATTRIBUTE_WRITE_COMBINEABLE = 0x0800;
inline constexpr uint32_t RESOURCE_ATTRIBUTE_WRITE_THROUGH_CACHEABLE = 0x1000;
inline constexpr uint32_t RESOURCE_ATTRIBUTE_WRITE_BACK_CACHEABLE = 0x2000;

struct HobResourceDescriptor {
    HobHeader Header;
    Guid Owner;
    uint32_t ResourceType;
    uint32_t ResourceAttribute;
    uint64_t PhysicalStart;
    uint64_t ResourceLength;
};
static_assert(sizeof(HobResourceDescriptor) == 48);
static_assert(offsetof(HobResourceDescriptor, Owner) == 8);
static_assert(offsetof(HobResourceDescriptor, ResourceType) == 24);
static_assert(offsetof(HobResourceDescriptor, ResourceAttribute) == 28);
static_assert(offsetof(HobResourceDescriptor, PhysicalStart) == 32);
static_assert(offsetof(HobResourceDescriptor, ResourceLength) == 40);

// Belongs in HobMemoryAllocation's MemoryType, whose numbering differs from the resource types:
// there memory-mapped I/O is 1.
inline constexpr uint32_t MEMORY_TYPE_MEMORY_MAPPED_IO = 11;

struct HobMemoryAllocation {
    HobHeader Header;
    Guid Name;
    uint64_t MemoryBaseAddress;
    uint64_t MemoryLength;
    uint32_t MemoryType;
    // Fills the struct to 48 bytes even where a 64-bit field aligns to only 4; without it the size
    // there would be 44.
    uint8_t Reserved[4];
};
static_assert(sizeof(HobMemoryAllocation) == 48);
static_assert(offsetof(HobMemoryAllocation, Name) == 8);
static_assert(offsetof(HobMemoryAllocation, MemoryBaseAddress) == 24);
static_assert(offsetof(HobMemoryAllocation, MemoryLength) == 32);
static_assert(offsetof(HobMemoryAllocation, MemoryType) == 40);
static_assert(offsetof(HobMemoryAllocation, Reserved) == 44);

// Both sizes are address widths in bits, not byte counts: 16 for I/O means 65,536 ports.
struct HobCpu {
    HobHeader Header;
    uint8_t SizeOfMemorySpace;
    uint8_t SizeOfIoSpace;
    uint8_t Reserved[6];
};
static_assert(sizeof(HobCpu) == 16);
static_assert(offsetof(HobCpu, SizeOfMemorySpace) == 8 && offsetof(HobCpu, SizeOfIoSpace) == 9);
