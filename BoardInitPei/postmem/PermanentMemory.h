// The module's work once the memory policy is published and once permanent memory exists.
#pragma once

#include "pi/PiPpi.h"

StatusCode MemoryPolicyReadyCallback(PeiServices* services, const NotifyDescriptor* descriptor,
                                     void* ppi);
StatusCode MemoryDiscoveredCallback(PeiServices* services, const NotifyDescriptor* descriptor,
                                    void* ppi);
