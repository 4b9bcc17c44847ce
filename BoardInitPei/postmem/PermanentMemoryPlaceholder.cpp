// Placeholder until the permanent-memory actions are built: both callbacks do nothing and
// report success, so their notifications already run in their place.
#include "postmem/PermanentMemory.h"

StatusCode MemoryPolicyReadyCallback(PeiServices*, const NotifyDescriptor*, void*) {
    return STATUS_SUCCESS;
}
StatusCode MemoryDiscoveredCallback(PeiServices*, const NotifyDescriptor*, void*) {
    return STATUS_SUCCESS;
}
