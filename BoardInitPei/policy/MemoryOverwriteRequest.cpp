#include "policy/MemoryOverwriteRequest.h"

#include "core/PeiServicesHelpers.h"
#include "pi/Guids.h"
#include "pi/PiPpi.h"

StatusCode ReadMemoryOverwriteRequest(void** data) {
    if (data == nullptr) {
        return STATUS_INVALID_PARAMETER;
    }
    *data = nullptr;
    void* ppi = nullptr;
    const StatusCode located = PeiLocatePpi(&READ_ONLY_VARIABLE2_PPI_GUID, &ppi);
    if (StatusIsError(located)) {
        return located;
    }
    const auto* variables = static_cast<const ReadOnlyVariable2Ppi*>(ppi);

    uint32_t size = 0;
    StatusCode status =
        variables->GetVariable(variables, u"MemoryOverwriteRequestControl",
                               &MEMORY_OVERWRITE_REQUEST_VARIABLE_GUID, nullptr, &size, nullptr);
    if (status == STATUS_BUFFER_TOO_SMALL) {
        *data = PoolAllocate(size);
        status = *data == nullptr ? STATUS_OUT_OF_RESOURCES : STATUS_SUCCESS;
    } else if (status == STATUS_SUCCESS) {
        // Only an empty variable fits a buffer of no bytes: it has no first byte to ask with,
        // and a success would hand the caller a null buffer to read.
        status = STATUS_NOT_FOUND;
    }
    if (status == STATUS_SUCCESS) {
        status =
            variables->GetVariable(variables, u"MemoryOverwriteRequestControl",
                                   &MEMORY_OVERWRITE_REQUEST_VARIABLE_GUID, nullptr, &size, *data);
    }
    if (status != STATUS_SUCCESS) {
        *data = nullptr; // a buffer already taken stays in the pool: PEI never frees
    }
    return status;
}
