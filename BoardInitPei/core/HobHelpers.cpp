/*
 * Finds GUID HOBs by stepping through the HOB list, and fills in new HOBs obtained from
 * AllocateHob. Searches are layered: one walk stops at any GUID HOB, the next compares names, and
 * the outer two choose where to begin, at the list head or just past an earlier match. The
 * builders pass type and length to AllocateHob, write only the fields after the header, and return
 * null if allocation fails.
 */
#include "core/HobHelpers.h"

#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"

// HobLength counts from the start of the header, so a zero length would keep a walk on the same
// HOB forever.
static const HobHeader* NextHob(const HobHeader* hob) {
    return reinterpret_cast<const HobHeader*>(reinterpret_cast<const uint8_t*>(hob) +
                                              hob->HobLength);
}

// The HOB at start is itself a candidate, so a caller that continues a search must first step past
// its last match. The walk needs a non-null start and an end marker.
const HobHeader* FindNextGuidTypeHob(const void* start) {
    for (auto* hob = static_cast<const HobHeader*>(start); hob->HobType != HOB_TYPE_END_OF_HOB_LIST;
         hob = NextHob(hob)) {
        if (hob->HobType == HOB_TYPE_GUID_EXTENSION) {
            return hob;
        }
    }
    return nullptr;
}

const HobHeader* FindGuidHob(const Guid* guid, const void* start) {
    for (const HobHeader* hob = FindNextGuidTypeHob(start); hob != nullptr;
         hob = FindNextGuidTypeHob(NextHob(hob))) {
        if (GuidEqual(&reinterpret_cast<const HobGuidType*>(hob)->Name, guid)) {
            return hob;
        }
    }
    return nullptr;
}

const HobHeader* GetFirstGuidHob(const Guid* guid) {
    PeiServices* services = GetPeiServices();
    void* hobList = nullptr;
    if (StatusIsError((*services)->GetHobList(services, &hobList))) {
        return nullptr;
    }
    return FindGuidHob(guid, hobList);
}

const HobHeader* GetNextGuidHob(const Guid* guid, const HobHeader* previous) {
    return FindGuidHob(guid, NextHob(previous));
}

void* CreateGuidHob(const Guid* guid, uint32_t dataLength) {
    // Checked before the narrowing below: 65511 + 24 just fits in 16 bits as 65535, while 65512 +
    // 24 would wrap to a length of 0.
    if (dataLength > GUID_HOB_MAX_DATA) {
        return nullptr;
    }
    auto* hob = static_cast<HobGuidType*>(AllocateHob(
        HOB_TYPE_GUID_EXTENSION, static_cast<uint16_t>(dataLength + sizeof(HobGuidType))));
    if (hob == nullptr) {
        return nullptr;
    }
    GuidCopy(&hob->Name, guid);
    // One whole HobGuidType past the start is where the data begins.
    return hob + 1;
}

void* BuildGuidDataHob(const Guid* guid, const void* data, uint32_t dataLength) {
    void* hobData = CreateGuidHob(guid, dataLength);
    if (hobData == nullptr) {
        return nullptr;
    }
    return MemCopy(hobData, data, dataLength);
}

HobResourceDescriptor* BuildResourceDescriptorHob(uint64_t start, uint64_t length) {
    auto* hob = static_cast<HobResourceDescriptor*>(
        AllocateHob(HOB_TYPE_RESOURCE_DESCRIPTOR, sizeof(HobResourceDescriptor)));
    if (hob == nullptr) {
        return nullptr;
    }
    MemZero(&hob->Owner, sizeof(hob->Owner));
    hob->ResourceType = RESOURCE_MEMORY_MAPPED_IO;
    hob->ResourceAttribute = RESOURCE_ATTRIBUTE_PRESENT | RESOURCE_ATTRIBUTE_INITIALIZED |
                             RESOURCE_ATTRIBUTE_UNCACHEABLE;
    hob->PhysicalStart = start;
    hob->ResourceLength = length;
    return hob;
}

HobMemoryAllocation* BuildMemoryAllocationHob(uint64_t base, uint64_t length) {
    auto* hob = static_cast<HobMemoryAllocation*>(
        AllocateHob(HOB_TYPE_MEMORY_ALLOCATION, sizeof(HobMemoryAllocation)));
    if (hob == nullptr) {
        return nullptr;
    }
    MemZero(&hob->Name, sizeof(hob->Name));
    hob->MemoryBaseAddress = base;
    hob->MemoryLength = length;
    hob->MemoryType = MEMORY_TYPE_MEMORY_MAPPED_IO;
    MemZero(hob->Reserved, sizeof(hob->Reserved));
    return hob;
}
