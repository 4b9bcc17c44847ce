// Reading a UEFI variable into a fixed-size buffer of the caller's.
//
// The read-only variable PPI writes only as many bytes as the variable holds, so a variable
// shorter than the buffer would leave the rest of the buffer as it was. Every read here clears
// the whole buffer first: whatever the variable's size, the buffer's contents are defined.
#pragma once

#include "pi/PiPpi.h"

// The read-only variable PPI, or null when the variable module has not installed it.
const ReadOnlyVariable2Ppi* LocateReadOnlyVariablePpi();

// Clears `size` bytes of `buffer`, then reads the variable into it with a null attributes
// pointer. Returns the PPI's status; on a negative status the buffer may hold a partial read
// and the caller uses its own default.
[[nodiscard]] StatusCode ReadVariableCleared(const ReadOnlyVariable2Ppi* variables,
                                             const char16_t* name, const Guid* vendor,
                                             uint32_t size, void* buffer);
