#include "policy/SiliconPolicies.h"

#include "core/PeiServicesHelpers.h"
#include "identification/PlatformInfo.h"
#include "memory/MemoryPolicy.h"
#include "pi/Guids.h"
#include "pi/PiPpi.h"
#include "policy/CpuPolicy.h"
#include "policy/MePolicy.h"
#include "policy/PchPolicy.h"
#include "policy/PolicyPpi.h"

StatusCode CreateSiliconBasePolicy() {
    auto* policy = static_cast<SiliconBasePolicy*>(AllocateZeroPool(sizeof(SiliconBasePolicy)));
    if (policy == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    policy->Header = SILICON_BASE_POLICY_HEADER;
    policy->Byte2 = SILICON_BASE_BYTE2;
    policy->MmioWindowBase = SILICON_BASE_MMIO_WINDOW_BASE;
    policy->MmioWindowSize = SILICON_BASE_MMIO_WINDOW_SIZE;
    policy->IoWindowBase = SILICON_BASE_IO_WINDOW_BASE;
    policy->IoWindowSize = SILICON_BASE_IO_WINDOW_SIZE;
    PlatformInfo* info = nullptr;
    if (GetPlatformInfo(&info) == STATUS_SUCCESS && info != nullptr) {
        policy->Flags = SILICON_BASE_BOARD_ID_PENDING.Put(policy->Flags, info->BoardIdPending);
    }
    return InstallPolicyPpi(&SILICON_BASE_POLICY_PPI_GUID, policy);
}

static void InstallPchPolicy() {
    PchPolicy* policy = nullptr;
    if (CreatePchPolicy(&policy) != STATUS_SUCCESS) {
        return;
    }
    (void)UpdatePchPolicy(policy); // a record whose update stopped early is still installed
    (void)InstallPolicyPpi(&PCH_POLICY_PPI_GUID, policy);
}

static void InstallCpuPolicyPpi() {
    CpuPolicy* policy = nullptr;
    if (CreateCpuPolicy(&policy) != STATUS_SUCCESS) {
        return;
    }
    (void)UpdateCpuPolicy(policy);  // a record whose update stopped early is still installed
    (void)InstallCpuPolicy(policy); // a policy that is not installed stops nothing
}

static void InstallCompactPolicy() {
    auto* policy = static_cast<CompactPolicy*>(AllocateZeroPool(sizeof(CompactPolicy)));
    if (policy == nullptr) {
        return;
    }
    policy->Revision = COMPACT_POLICY_REVISION;
    policy->Options |= COMPACT_POLICY_OPTIONS;
    (void)InstallPolicyPpi(&COMPACT_POLICY_PPI_GUID, policy);
}

static void InstallMemoryPolicy() {
    MemoryPolicy* policy = nullptr;
    if (CreateMemoryPolicy(&policy) != STATUS_SUCCESS) {
        return;
    }
    (void)UpdateMemoryPolicy(policy); // it always reports success
    (void)InstallPolicyPpi(&MEMORY_POLICY_PPI_GUID, policy);
}

// The ME policy's install status; success when its record or descriptor cannot be allocated.
[[nodiscard]] static StatusCode InstallMePolicy() {
    auto* policy = static_cast<MePolicy*>(AllocateZeroPool(sizeof(MePolicy)));
    if (policy == nullptr) {
        return STATUS_SUCCESS;
    }
    policy->Revision = ME_POLICY_REVISION;
    policy->MeFlags |= ME_FLAGS_INITIAL;
    (void)UpdateMePolicy(policy); // missing variables leave the header's defaults
    const PpiDescriptor* descriptor = NewPolicyDescriptor(&ME_POLICY_PPI_GUID, policy);
    return descriptor == nullptr ? STATUS_SUCCESS : PeiInstallPpi(descriptor);
}

StatusCode InstallSiliconPolicies() {
    (void)CreateSiliconBasePolicy(); // a base policy that is missing stops nothing
    InstallPchPolicy();
    InstallCpuPolicyPpi();
    InstallCompactPolicy();
    InstallMemoryPolicy();
    return InstallMePolicy();
}
