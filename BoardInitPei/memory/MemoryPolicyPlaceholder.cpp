// Placeholder until the memory policy is built: a record of the policy header alone, with its
// revision and no config blocks, which the update leaves as it is.
#include "memory/MemoryPolicy.h"

#include "core/PeiServicesHelpers.h"

StatusCode CreateMemoryPolicy(MemoryPolicy** policy) {
    auto* header = static_cast<MemoryPolicyHeader*>(AllocateZeroPool(sizeof(MemoryPolicyHeader)));
    if (header == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    header->Revision = MEMORY_POLICY_REVISION;
    *policy = reinterpret_cast<MemoryPolicy*>(header);
    return STATUS_SUCCESS;
}

StatusCode UpdateMemoryPolicy(MemoryPolicy* policy) {
    static_cast<void>(policy);
    return STATUS_SUCCESS;
}
