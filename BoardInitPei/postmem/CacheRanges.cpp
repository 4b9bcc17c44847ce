// Processor caching for the permanent memory the memory code reported.
//
// Memory is sized from the resource descriptors of the HOB list: system memory, and reserved
// memory carrying exactly the attribute of usable memory for this boot (tested memory, or on S3
// resume untested memory, where the memory code does not test again). Low memory counts from 1
// MB, which is always there; memory at or above 4 GB is counted apart and, on S3 resume, taken
// off low memory. Everything below the next 256 MB boundary above low memory is cached
// write-back, the gap between the two uncacheable, the flash write-protected.
//
// The cache PPI's results are not used: a range it refuses stays as it was, and the boot goes on
// with what the earlier stage cached.
#include "core/PeiServicesHelpers.h"
#include "pi/Guids.h"
#include "postmem/MmioResources.h"
#include "postmem/PermanentMemory.h"

constexpr uint64_t LOW_MEMORY_START = 0x100000;
constexpr uint64_t HIGH_MEMORY_START = 0x100000000;
// Cached memory ends on a 256 MB boundary.
constexpr uint32_t CACHE_BOUNDARY_MASK = 0xF0000000;

struct MemorySize {
    uint64_t Low;
    uint64_t High;
};

static bool CountsAsMemory(const HobResourceDescriptor* resource, uint32_t wantedAttributes) {
    return resource->ResourceType == RESOURCE_SYSTEM_MEMORY ||
           (resource->ResourceType == RESOURCE_MEMORY_RESERVED &&
            resource->ResourceAttribute == wantedAttributes);
}

static MemorySize SizeMemory(uint32_t wantedAttributes) {
    MemorySize size = {LOW_MEMORY_START, 0};
    PeiServices* services = GetPeiServices();
    void* hobList = nullptr;
    if (StatusIsError((*services)->GetHobList(services, &hobList))) {
        return size;
    }
    for (auto* hob = static_cast<const HobHeader*>(hobList);
         hob->HobType != HOB_TYPE_END_OF_HOB_LIST;
         hob = reinterpret_cast<const HobHeader*>(reinterpret_cast<const uint8_t*>(hob) +
                                                  hob->HobLength)) {
        if (hob->HobType != HOB_TYPE_RESOURCE_DESCRIPTOR) {
            continue;
        }
        const auto* resource = reinterpret_cast<const HobResourceDescriptor*>(hob);
        if (!CountsAsMemory(resource, wantedAttributes)) {
            continue;
        }
        if (resource->PhysicalStart >= HIGH_MEMORY_START) {
            size.High += resource->ResourceLength;
        } else if (resource->PhysicalStart >= LOW_MEMORY_START) {
            size.Low += resource->ResourceLength;
        }
    }
    return size;
}

void ProgramCacheRanges() {
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (void)PeiGetBootMode(&mode); // a failed read leaves the full-configuration sizing
    const bool s3Resume = mode == BOOT_ON_S3_RESUME;
    MemorySize size = SizeMemory(s3Resume ? MEMORY_ATTRIBUTES_UNTESTED : MEMORY_ATTRIBUTES_TESTED);
    if (s3Resume) {
        size.Low -= size.High;
    }

    void* ppi = nullptr;
    if (StatusIsError(PeiLocatePpi(&CACHE_PPI_GUID, &ppi))) {
        return;
    }
    const auto* cache = static_cast<const CachePpi*>(ppi);
    const uint32_t top =
        (static_cast<uint32_t>(size.Low) + ~CACHE_BOUNDARY_MASK) & CACHE_BOUNDARY_MASK;
    (void)cache->ResetCache(cache);
    (void)cache->SetCache(cache, FLASH_WINDOW.Base, FLASH_WINDOW.Length,
                          CACHE_TYPE_WRITE_PROTECTED);
    (void)cache->SetCache(cache, 0, top, CACHE_TYPE_WRITE_BACK);
    (void)cache->SetCache(cache, size.Low, top - size.Low, CACHE_TYPE_UNCACHEABLE);
    (void)cache->ActivateCache(cache);
}
