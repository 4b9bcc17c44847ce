// The memory policy is published and the boot mode final; memory is not initialised yet. Two
// boot-mode-specific writes prepare the memory code's run.
//
// On S3 resume a register of GPIO community 0xAE is masked to its bits 31, 26 and 9 with a plain
// memory write (no sideband read-back), before anything else so that a missing platform record
// cannot stop it. On a flash update the memory controller's scratch-pad byte tells the memory
// code that this boot rewrites the flash. The controller's window base comes from block 0 of the
// memory policy; a base of 0 is no window, and nothing is written then (the write would land at
// 0x5D10 in memory).
#include "core/HwAccess.h"
#include "core/PeiServicesHelpers.h"
#include "identification/PlatformInfo.h"
#include "memory/MemoryPolicy.h"
#include "pi/Guids.h"
#include "postmem/PermanentMemory.h"

constexpr uint8_t S3_SIDEBAND_PORT = 0xAE;
constexpr uint16_t S3_SIDEBAND_OFFSET = 0x0720;
constexpr uint32_t S3_SIDEBAND_ADDRESS =
    PCR_BASE + (uint32_t{S3_SIDEBAND_PORT} << 16) + S3_SIDEBAND_OFFSET;
static_assert(S3_SIDEBAND_ADDRESS == 0xFDAE0720);
constexpr uint32_t S3_SIDEBAND_KEPT_BITS = 0x84000200;

constexpr uint32_t MCH_SCRATCH_PAD = 0x5D10;
constexpr uint8_t MCH_SCRATCH_PAD_FLASH_UPDATE = 1;
constexpr uint16_t MEMORY_BLOCK_PLATFORM_WINDOWS = 0;

static void MarkFlashUpdate() {
    void* ppi = nullptr;
    if (StatusIsError(PeiLocatePpi(&MEMORY_POLICY_PPI_GUID, &ppi))) {
        return;
    }
    void* block = nullptr;
    if (StatusIsError(GetConfigBlock(static_cast<const MemoryPolicy*>(ppi),
                                     MEMORY_BLOCK_PLATFORM_WINDOWS, &block))) {
        return;
    }
    const uint32_t mchBase = static_cast<const MemoryConfigBlock0*>(block)->MchBase;
    if (mchBase == 0) {
        return;
    }
    MmioWrite8(mchBase + MCH_SCRATCH_PAD, MCH_SCRATCH_PAD_FLASH_UPDATE);
}

StatusCode MemoryPolicyReadyCallback(PeiServices*, const NotifyDescriptor*, void*) {
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (void)PeiGetBootMode(&mode); // a failed read makes neither write
    if (mode == BOOT_ON_S3_RESUME) {
        MmioAnd32(S3_SIDEBAND_ADDRESS, S3_SIDEBAND_KEPT_BITS);
    }
    PlatformInfo* platform = nullptr;
    const StatusCode status = GetPlatformInfo(&platform);
    if (StatusIsError(status)) {
        return status;
    }
    if (mode == BOOT_ON_FLASH_UPDATE) {
        MarkFlashUpdate();
    }
    return STATUS_SUCCESS;
}
