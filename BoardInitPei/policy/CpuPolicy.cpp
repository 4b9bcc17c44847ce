#include "policy/CpuPolicy.h"

#include "core/HwAccess.h"
#include "core/PeiServicesHelpers.h"
#include "core/VariableRead.h"
#include "pch/PchResources.h"
#include "pi/Guids.h"
#include "policy/CpuSignature.h"
#include "policy/PolicyPpi.h"
#include "policy/SgxDecision.h"

namespace {

// GETSEC[CAPABILITIES] bit 0: the chipset supports safer-mode extensions.
constexpr BitField GETSEC_CAPABILITY_CHIPSET_PRESENT = Bit(0);

// PMC register 0xA4 as the CPU policy update acknowledges it, byte by byte: the power failure
// status is written back as 1 in byte 0xA4; when bit 14 is set, byte 0xA5 is written with
// register bit 9 cleared and bit 14 set.
constexpr BitField PMC_POWER_FLAGS_BIT9 = Bit(9);
constexpr BitField PMC_POWER_FLAGS_BIT14 = Bit(14);
constexpr uint32_t PMC_REG_POWER_FLAGS_HIGH = PMC_REG_POWER_FLAGS + 1;

// A field of bits 15-8 as it stands in the register's second byte.
consteval uint8_t InHighByte(BitField field) {
    return static_cast<uint8_t>(field.Mask() >> 8);
}
constexpr uint8_t PMC_POWER_FLAGS_HIGH_CLEAR = InHighByte(PMC_POWER_FLAGS_BIT9);
constexpr uint8_t PMC_POWER_FLAGS_HIGH_SET = InHighByte(PMC_POWER_FLAGS_BIT14);
static_assert(PMC_POWER_FLAGS_HIGH_CLEAR == 0x02 && PMC_POWER_FLAGS_HIGH_SET == 0x40);

void AcknowledgePmcPowerFlags() {
    const uint32_t pmc = PciExpressAddress(PCH_DEVICE, PCH_PMC_FUNCTION);
    const uint32_t flags = MmioRead32(pmc + PMC_REG_POWER_FLAGS);
    if ((flags & PMC_POWER_FAILURE) != 0) {
        MmioOr8(pmc + PMC_REG_POWER_FLAGS, PMC_POWER_FAILURE);
    }
    if (PMC_POWER_FLAGS_BIT14.Get(flags) != 0) {
        MmioAndThenOr8(pmc + PMC_REG_POWER_FLAGS_HIGH,
                       static_cast<uint8_t>(~PMC_POWER_FLAGS_HIGH_CLEAR), PMC_POWER_FLAGS_HIGH_SET);
    }
}

} // namespace

StatusCode CreateCpuPolicy(CpuPolicy** out) {
    auto* policy = static_cast<CpuPolicy*>(AllocateZeroPool(sizeof(CpuPolicy)));
    if (policy == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    // GetSecCapabilities reads CPUID leaf 1 and answers 0 without safer-mode extensions, so its
    // chipset bit alone says whether the block exists.
    ::SmxBlock* smx = nullptr;
    if (GETSEC_CAPABILITY_CHIPSET_PRESENT.Get(GetSecCapabilities()) != 0) {
        smx = static_cast<::SmxBlock*>(AllocateZeroPool(sizeof(::SmxBlock)));
        if (smx == nullptr) {
            return STATUS_OUT_OF_RESOURCES; // the policy record is abandoned in the pool
        }
        smx->SmxValue0 = SMX_BLOCK_VALUE_0;
        smx->SmxValue8 = SMX_BLOCK_VALUE_8;
    }
    policy->Revision = CPU_POLICY_REVISION;
    policy->SmxBlock = smx;
    policy->FirstSizeField = CPU_POLICY_FIRST_SIZE;
    policy->SecondSizeField = CPU_POLICY_SECOND_SIZE;
    policy->CpuOptions = (policy->CpuOptions & ~static_cast<uint32_t>(CPU_OPTIONS_OPTION0.Mask())) |
                         CPU_OPTIONS_DEFAULTS;
    *out = policy;
    return STATUS_SUCCESS;
}

StatusCode UpdateCpuPolicy(CpuPolicy* policy) {
    auto* extension = static_cast<::CpuExtension*>(AllocateZeroPool(sizeof(::CpuExtension)));
    if (extension == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    auto* extensionData =
        static_cast<CpuExtensionData*>(AllocateZeroPool(sizeof(CpuExtensionData)));
    if (extensionData == nullptr) {
        return STATUS_OUT_OF_RESOURCES; // the policy is not linked to a half-built extension
    }
    extension->ExtensionData = extensionData;
    policy->CpuExtension = extension;

    const ReadOnlyVariable2Ppi* variables = LocateReadOnlyVariablePpi();

    const bool option4 = GetCpuSignature() != SIGNATURE_WITHOUT_OPTION4;
    policy->CpuOptions = CPU_OPTIONS_OPTION4.Put(policy->CpuOptions, option4 ? 1 : 0);
    policy->CpuOptions = CPU_OPTIONS_OPTION0.Put(policy->CpuOptions, 0);

    DecideSgx(variables, policy);
    AcknowledgePmcPowerFlags();

    policy->CpuOptions &= ~static_cast<uint32_t>(
        CPU_OPTIONS_OPTION2.Mask() | CPU_OPTIONS_OPTION6.Mask() | CPU_OPTIONS_OPTION3.Mask());
    if (policy->SmxBlock != nullptr) {
        policy->SmxBlock->SmxWord50 = SMX_WORD_50_BIT0.Put(policy->SmxBlock->SmxWord50, 0);
    }
    return STATUS_SUCCESS;
}

StatusCode InstallCpuPolicy(CpuPolicy* policy) {
    return InstallPolicyPpi(&CPU_POLICY_PPI_GUID, policy);
}
