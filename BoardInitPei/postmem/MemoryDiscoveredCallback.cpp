// Permanent memory is installed: cache it, tell later phases the processor's address width and,
// on every boot but S3 resume (where the descriptions of the first boot stand), describe the
// fixed MMIO ranges as memory-mapped I/O that nothing may allocate.
#include "core/BitField.h"
#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "postmem/MmioResources.h"
#include "postmem/PermanentMemory.h"

constexpr uint32_t CPUID_MAX_EXTENDED_LEAF = 0x80000000;
constexpr uint32_t CPUID_ADDRESS_SIZES = 0x80000008;
constexpr BitField ADDRESS_SIZES_PHYSICAL{7, 0};
// What every processor of this kind addresses when it cannot say.
constexpr uint8_t DEFAULT_ADDRESS_WIDTH = 36;
constexpr uint8_t IO_SPACE_WIDTH = 16;

static uint8_t PhysicalAddressWidth() {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
    Cpuid(CPUID_MAX_EXTENDED_LEAF, &eax, &ebx, &ecx, &edx);
    if (eax < CPUID_ADDRESS_SIZES) {
        return DEFAULT_ADDRESS_WIDTH;
    }
    Cpuid(CPUID_ADDRESS_SIZES, &eax, &ebx, &ecx, &edx);
    return ADDRESS_SIZES_PHYSICAL.Get(eax);
}

static void BuildCpuHob() {
    const uint8_t width = PhysicalAddressWidth();
    auto* hob = static_cast<HobCpu*>(AllocateHob(HOB_TYPE_CPU, sizeof(HobCpu)));
    if (hob == nullptr) {
        return;
    }
    hob->SizeOfMemorySpace = width;
    hob->SizeOfIoSpace = IO_SPACE_WIDTH;
    MemZero(hob->Reserved, sizeof(hob->Reserved));
}

// A HOB that cannot be built is lost alone; the next range is still described.
static void DescribeMmioRange(const MmioRange& range) {
    (void)BuildResourceDescriptorHob(range.Base, range.Length);
    (void)BuildMemoryAllocationHob(range.Base, range.Length);
}

StatusCode MemoryDiscoveredCallback(PeiServices*, const NotifyDescriptor*, void*) {
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    const StatusCode status = PeiGetBootMode(&mode);
    ProgramCacheRanges();
    BuildCpuHob();
    if (mode == BOOT_ON_S3_RESUME) {
        return STATUS_SUCCESS;
    }
    for (const MmioRange& range : MMIO_RESOURCE_TABLE) {
        DescribeMmioRange(range);
    }
    DescribeMmioRange(FLASH_WINDOW);
    return status;
}
