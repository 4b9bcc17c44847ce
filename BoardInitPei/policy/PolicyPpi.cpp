/*
 * Builds one-entry descriptors for policy records and installs them; allocation stands apart, so a
 * caller such as InstallMePolicy can treat its failure differently.
 */
#include "policy/PolicyPpi.h"

#include "core/PeiServicesHelpers.h"

PpiDescriptor* NewPolicyDescriptor(const Guid* guid, void* record) {
    auto* descriptor = static_cast<PpiDescriptor*>(AllocateZeroPool(sizeof(PpiDescriptor)));
    if (descriptor != nullptr) {
        // The terminate flag marks this entry as the list's last.
        descriptor->Flags = PPI_DESCRIPTOR_PPI | PPI_DESCRIPTOR_TERMINATE_LIST;
        descriptor->Name = guid;
        descriptor->Ppi = record;
    }
    return descriptor;
}

StatusCode InstallPolicyPpi(const Guid* guid, void* record) {
    const PpiDescriptor* descriptor = NewPolicyDescriptor(guid, record);
    return descriptor == nullptr ? STATUS_OUT_OF_RESOURCES : PeiInstallPpi(descriptor);
}
