// Steps of the boot whose subsystems are not built yet. Each does nothing and reports success, so
// the entry point and the main sequence already run every step in its place and order. A step
// leaves this file when its subsystem is written.
#include "bootmode/DefaultVariableStore.h"
#include "policy/SiliconPolicies.h"
#include "postmem/PermanentMemory.h"

StatusCode LoadDefaultVariableStore(const ReadOnlyVariable2Ppi*) {
    return STATUS_SUCCESS;
}
StatusCode InstallSiliconPolicies() {
    return STATUS_SUCCESS;
}

StatusCode MemoryPolicyReadyCallback(PeiServices*, const NotifyDescriptor*, void*) {
    return STATUS_SUCCESS;
}
StatusCode MemoryDiscoveredCallback(PeiServices*, const NotifyDescriptor*, void*) {
    return STATUS_SUCCESS;
}
