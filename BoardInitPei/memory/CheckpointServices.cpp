// Checkpoints and debug output of the memory-initialisation code. A checkpoint goes to the
// caller's context area, the POST-code ports and the memory controller's checkpoint register.
#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "memory/MemoryInitServices.h"
#include "memory/MemoryPolicy.h"
#include "pi/Guids.h"

namespace {

constexpr uint16_t POST_CODE_LOW_PORT = 0x80;
constexpr uint16_t POST_CODE_HIGH_PORT = 0x81;

// Block `id` of the installed memory policy.
StatusCode InstalledPolicyBlock(uint16_t id, void** block) {
    void* policy = nullptr;
    const StatusCode status = PeiLocatePpi(&MEMORY_POLICY_PPI_GUID, &policy);
    if (StatusIsError(status)) {
        return status;
    }
    return GetConfigBlock(static_cast<const MemoryPolicy*>(policy), id, block);
}

} // namespace

uint32_t DebugHook(void* context, uint32_t code) {
    void* block = nullptr;
    if (StatusIsError(InstalledPolicyBlock(5, &block))) {
        return 0;
    }
    const uint32_t hook = static_cast<const MemoryConfigBlock5*>(block)->DebugHookFunction;
    if (code == DEBUG_HOOK_CHECKPOINT && hook != 0) {
        // The memory code's own function, placed at +0xDC by that code.
        reinterpret_cast<void (*)(void*)>(static_cast<uintptr_t>(hook))(context);
    }
    return 0;
}

uint32_t ReportCheckpoint(void* context, uint32_t code) {
    const auto checkpoint = static_cast<uint16_t>(code);
    MemCopy(static_cast<uint8_t*>(context) + CONTEXT_LAST_CHECKPOINT, &checkpoint,
            sizeof(checkpoint));
    IoWrite8(POST_CODE_HIGH_PORT, static_cast<uint8_t>(checkpoint >> 8));
    IoWrite8(POST_CODE_LOW_PORT, static_cast<uint8_t>(checkpoint));
    void* block = nullptr;
    const StatusCode status = InstalledPolicyBlock(0, &block);
    if (StatusIsError(status)) {
        return status;
    }
    const uint32_t mchBase = static_cast<const MemoryConfigBlock0*>(block)->MchBase;
    // A window base of 0 is unassigned: the checkpoint register is not there.
    if (mchBase == 0) {
        return STATUS_UNSUPPORTED;
    }
    return MmioWrite16(mchBase + MCH_CHECKPOINT, checkpoint);
}

void DebugPrint(const char* text) {
    static_cast<void>(text); // this board has no debug output for the memory code
}
