// The PEIM entry point, called once by the PEI dispatcher.
#pragma once

#include "pi/PiPpi.h"

// Both arguments are ignored: the services pointer is fetched where it is needed. Returns the
// status of registering the permanent-memory notification.
extern "C" StatusCode BoardInitPeiEntryPoint(const void* fileHandle, PeiServices* services);
