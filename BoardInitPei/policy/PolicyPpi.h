// Publishing a policy record: each policy PPI is installed under its own single-entry
// descriptor, allocated from the zeroed pool and never freed (consumers keep pointers into it).
#pragma once

#include "pi/PiPpi.h"

// A single-entry descriptor for `record` under `guid`; null when the pool has none.
[[nodiscard]] PpiDescriptor* NewPolicyDescriptor(const Guid* guid, void* record);

// Installs `record` under `guid`: the InstallPpi status, or STATUS_OUT_OF_RESOURCES (nothing
// installed) when the descriptor cannot be allocated.
[[nodiscard]] StatusCode InstallPolicyPpi(const Guid* guid, void* record);
