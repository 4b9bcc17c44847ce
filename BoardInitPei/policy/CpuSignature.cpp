/*
 * Executes CPUID again on every call and masks EAX: 0x000906E9 gives family and model 0x000906E0,
 * stepping 9.
 */
#include "policy/CpuSignature.h"

#include "core/HwAccess.h"

uint32_t GetCpuSignature() {
    uint32_t signature;
    Cpuid(CPUID_VERSION_INFO, &signature, nullptr, nullptr, nullptr);
    return signature;
}

uint32_t GetCpuFamilyModel() {
    return GetCpuSignature() & CPU_SIGNATURE_FAMILY_MODEL_MASK;
}

uint32_t GetCpuStepping() {
    return CPU_SIGNATURE_STEPPING.Get(GetCpuSignature());
}
