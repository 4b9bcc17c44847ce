// Searching the HOB list and building the HOBs this module produces.
#pragma once

#include "pi/PiHob.h"

// Longest data a GUID HOB can carry: HobLength is 16 bits and includes the 24-byte header.
inline constexpr uint32_t GUID_HOB_MAX_DATA = 0xFFFF - sizeof(HobGuidType);

const HobHeader* FindNextGuidTypeHob(const void* start);
const HobHeader* FindGuidHob(const Guid* guid, const void* start);
const HobHeader* GetFirstGuidHob(const Guid* guid);
// The next GUID HOB named `guid` after `previous`, or null.
const HobHeader* GetNextGuidHob(const Guid* guid, const HobHeader* previous);

// Each returns a pointer to the HOB's data area (GUID HOBs) or the new HOB, or null.
void* CreateGuidHob(const Guid* guid, uint32_t dataLength);
void* BuildGuidDataHob(const Guid* guid, const void* data, uint32_t dataLength);
HobResourceDescriptor* BuildResourceDescriptorHob(uint64_t start, uint64_t length);
HobMemoryAllocation* BuildMemoryAllocationHob(uint64_t base, uint64_t length);
