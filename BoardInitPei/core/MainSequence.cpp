#include "core/MainSequence.h"

#include "bootmode/BootMode.h"
#include "bootmode/DefaultVariableStore.h"
#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "core/ResetPpi.h"
#include "gpio/BoardExpander.h"
#include "gpio/BoardGpioTables.h"
#include "identification/BoardDetection.h"
#include "identification/ConsoleSelection.h"
#include "pch/LpcDecode.h"
#include "pch/PchInit.h"
#include "pch/PchResources.h"
#include "pi/Guids.h"
#include "policy/SiliconPolicies.h"
#include "postmem/PermanentMemory.h"

constexpr NotifyDescriptor MemoryPolicyNotifyList = {
    PPI_DESCRIPTOR_NOTIFY_CALLBACK | PPI_DESCRIPTOR_TERMINATE_LIST, &MEMORY_POLICY_PPI_GUID,
    MemoryPolicyReadyCallback};

// A strap whose low six bits are all zero selects the strap-0 pad table.
constexpr uint8_t BOARD_STRAP_GPIO_TABLE_MASK = 0x3F;
// Boards 0x41 to 0x46 route their GPIO groups to GPE.
constexpr uint16_t GPE_MAPPED_BOARD_FIRST = 0x41;
constexpr uint16_t GPE_MAPPED_BOARD_COUNT = 6;

// PMC register 0xA4: the power-failure flag is cleared and bit 0 set once the boot has seen them.
constexpr uint8_t POWER_FLAGS_SET = 0x01;

constexpr uint16_t ACPI_PM1_ENABLE_PORT = PCH_ACPI_BASE + 0x02;
constexpr uint16_t ACPI_GPE_ENABLE_PORT = PCH_ACPI_BASE + 0x9C;
constexpr uint16_t ACPI_PM1_CONTROL_OFFSET = 4;
constexpr uint16_t PM1_STATUS_WAKE = 0x8000;
constexpr uint32_t PM1_CONTROL_SLEEP_TYPE_S5 = 0x1C00;

// Host bridge legacy-region attribute registers written on S3 resume, in this order.
struct HostBridgeWrite {
    uint32_t Register;
    uint8_t Value;
};
constexpr HostBridgeWrite S3_LEGACY_REGION_WRITES[] = {{0x80, 0x30}, {0x85, 0x33}, {0x86, 0x33}};

static void RunBoardGpioSteps() {
    PlatformInfo* platform;
    GetPlatformInfo(&platform);
    if (platform == nullptr) {
        return;
    }
    const uint8_t strap = ReadBoardStrap();
    ConfigureGpioPads((strap & BOARD_STRAP_GPIO_TABLE_MASK) == 0 ? BoardGpioTableStrap0
                                                                 : BoardGpioTableStrapN);
    ClearGpioEventStatus();
    if (static_cast<uint16_t>(platform->BoardId - GPE_MAPPED_BOARD_FIRST) <
        GPE_MAPPED_BOARD_COUNT) {
        MapGpioGroupsToGpe();
    }
    ConfigureBoardExpander(platform);
}

static void CleanUpPowerManagement() {
    const uint32_t pmc = PciExpressAddress(PCH_DEVICE, PCH_PMC_FUNCTION);
    const uint8_t powerFlags = MmioRead8(pmc + PMC_REG_POWER_FLAGS);
    MmioWrite8(pmc + PMC_REG_POWER_FLAGS,
               static_cast<uint8_t>((powerFlags & ~PMC_POWER_FAILURE) | POWER_FLAGS_SET));

    IoWrite16(ACPI_PM1_ENABLE_PORT, 0);
    IoWrite32(ACPI_GPE_ENABLE_PORT, 0);

    // Where nothing decodes the ACPI block, PM1 status reads all ones, the wake bit looks set and
    // nothing is written. Without an assigned base there is nothing to check.
    uint16_t acpiBase;
    if (StatusIsError(GetAcpiBase(&acpiBase))) {
        return;
    }
    if ((IoRead16(acpiBase) & PM1_STATUS_WAKE) == 0) {
        const uint16_t control = static_cast<uint16_t>(acpiBase + ACPI_PM1_CONTROL_OFFSET);
        IoWrite32(control, IoRead32(control) | PM1_CONTROL_SLEEP_TYPE_S5);
    }
}

static void ApplyS3HostBridgeSettings() {
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    PeiGetBootMode(&mode);
    if (mode != BOOT_ON_S3_RESUME) {
        return;
    }
    const uint32_t hostBridge = PciExpressAddress(0, 0);
    for (const HostBridgeWrite& write : S3_LEGACY_REGION_WRITES) {
        MmioWrite8(hostBridge + write.Register, write.Value);
    }
}

StatusCode ReadOnlyVariableReadyCallback(PeiServices*, const NotifyDescriptor*, void* ppi) {
    PlatformInfo record;
    MemZero(&record, sizeof(record));

    // Identification needs the microcontroller decode; a recognised board gets its enables back.
    const uint32_t lpc = PciExpressAddress(PCH_DEVICE, PCH_LPC_FUNCTION);
    const uint16_t savedIoEnables = MmioRead16(lpc + LPC_REG_IO_ENABLES);
    SetLpcIoEnable(static_cast<uint16_t>(savedIoEnables | LPC_IO_ENABLE_MICROCONTROLLER));
    record.BoardIdPending = 1;
    DetectBoard(&record);
    if (record.BoardIdPending == 0) {
        SetLpcIoEnable(savedIoEnables);
    }
    ConfigureConsole(&record);
    BuildGuidDataHob(&PLATFORM_INFO_HOB_GUID, &record, sizeof(record));

    // Without a default store later phases use the variables in flash.
    (void)LoadDefaultVariableStore(static_cast<const ReadOnlyVariable2Ppi*>(ppi));
    DetermineBootMode();
    InstallSiliconPolicies();
    RunBoardGpioSteps();

    // The memory policy is installed by now, so the foundation runs its callback inside this call.
    PeiServices* services = GetPeiServices();
    (*services)->NotifyPpi(services, &MemoryPolicyNotifyList);

    PchMainInit();
    CleanUpPowerManagement();
    ApplyS3HostBridgeSettings();
    return PeiInstallPpi(&ResetPpiList);
}
