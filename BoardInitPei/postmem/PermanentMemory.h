// The module's work once the memory policy is published and once permanent memory exists.
#pragma once

#include "pi/PiPpi.h"

[[nodiscard]] StatusCode MemoryPolicyReadyCallback(PeiServices* services,
                                                   const NotifyDescriptor* descriptor, void* ppi);
[[nodiscard]] StatusCode MemoryDiscoveredCallback(PeiServices* services,
                                                  const NotifyDescriptor* descriptor, void* ppi);
