// The module's work once the memory policy is published and once permanent memory exists.
#pragma once

#include "pi/PiHob.h"
#include "pi/PiPpi.h"

// The resource attribute a memory descriptor must carry to count towards cached memory: present,
// initialised and cacheable in every way; on other boots than S3 resume also tested.
inline constexpr uint32_t MEMORY_ATTRIBUTES_UNTESTED =
    RESOURCE_ATTRIBUTE_PRESENT | RESOURCE_ATTRIBUTE_INITIALIZED | RESOURCE_ATTRIBUTE_UNCACHEABLE |
    RESOURCE_ATTRIBUTE_WRITE_COMBINEABLE | RESOURCE_ATTRIBUTE_WRITE_THROUGH_CACHEABLE |
    RESOURCE_ATTRIBUTE_WRITE_BACK_CACHEABLE;
inline constexpr uint32_t MEMORY_ATTRIBUTES_TESTED =
    MEMORY_ATTRIBUTES_UNTESTED | RESOURCE_ATTRIBUTE_TESTED;
static_assert(MEMORY_ATTRIBUTES_UNTESTED == 0x3C03 && MEMORY_ATTRIBUTES_TESTED == 0x3C07);

// Runs when MemoryPolicyPpi is installed or reinstalled, before memory is initialised: on S3
// resume it masks a sideband register, on a flash update it sets the memory controller's
// scratch-pad. STATUS_SUCCESS, or GetPlatformInfo's failure.
[[nodiscard]] StatusCode MemoryPolicyReadyCallback(PeiServices* services,
                                                   const NotifyDescriptor* descriptor, void* ppi);
// Runs once permanent memory is installed: caching, the CPU HOB and, except on S3 resume, the
// MMIO resource and allocation HOBs. Returns the status of its boot-mode read (success on S3).
[[nodiscard]] StatusCode MemoryDiscoveredCallback(PeiServices* services,
                                                  const NotifyDescriptor* descriptor, void* ppi);
// Sizes memory from the HOB list's resource descriptors and asks the cache PPI for write-back
// below the next 256 MB boundary, the flash window write-protected and the gap above the end of
// memory uncacheable. Without the cache PPI nothing is programmed.
void ProgramCacheRanges();
