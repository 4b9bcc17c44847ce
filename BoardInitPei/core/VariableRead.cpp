/*
 * Finds the read-only variable PPI and reads variables through it into buffers that are cleared
 * beforehand.
 */
#include "core/VariableRead.h"

#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "pi/Guids.h"

const ReadOnlyVariable2Ppi* LocateReadOnlyVariablePpi() {
    void* ppi = nullptr;
    if (StatusIsError(PeiLocatePpi(&READ_ONLY_VARIABLE2_PPI_GUID, &ppi))) {
        return nullptr;
    }
    return static_cast<const ReadOnlyVariable2Ppi*>(ppi);
}

StatusCode ReadVariableCleared(const ReadOnlyVariable2Ppi* variables, const char16_t* name,
                               const Guid* vendor, uint32_t size, void* buffer) {
    MemZero(buffer, size);
    // GetVariable takes the buffer's capacity here and replaces it with the variable's size; that
    // size stays local and does not reach the caller.
    uint32_t dataSize = size;
    return variables->GetVariable(variables, name, vendor, nullptr, &dataSize, buffer);
}
