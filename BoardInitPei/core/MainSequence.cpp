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
#include "pch/AcpiRegisters.h"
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

constexpr uint32_t PM1_CONTROL_SLEEP_TYPE_S5 = PM1_CONTROL_SLEEP_TYPE.Value(SLEEP_TYPE_S5);

// Host bridge legacy-region attribute registers written on S3 resume, in this order.
struct HostBridgeWrite {
    uint32_t Register;
    uint8_t Value;
};
constexpr HostBridgeWrite S3_LEGACY_REGION_WRITES[] = {{0x80, 0x30}, {0x85, 0x33}, {0x86, 0x33}};

static void RunBoardGpioSteps() {
    PlatformInfo* platform;
    if (StatusIsError(GetPlatformInfo(&platform))) {
        return;
    }
    // Each GPIO step is the board's best effort: one that fails (a table for the other PCH
    // series, missing groups, an expander that does not answer) leaves the next to run.
    const uint8_t strap = ReadBoardStrap();
    (void)ConfigureGpioPads((strap & BOARD_STRAP_GPIO_TABLE_MASK) == 0 ? BoardGpioTableStrap0
                                                                       : BoardGpioTableStrapN);
    (void)ClearGpioEventStatus();
    if (static_cast<uint16_t>(platform->BoardId - GPE_MAPPED_BOARD_FIRST) <
        GPE_MAPPED_BOARD_COUNT) {
        (void)MapGpioGroupsToGpe();
    }
    (void)ConfigureBoardExpander(platform);
}

static void CleanUpPowerManagement() {
    const uint32_t pmc = PciExpressAddress(PCH_DEVICE, PCH_PMC_FUNCTION);
    // The power-failure flag is cleared and the boot-seen flag set once the boot has seen them.
    MmioAndThenOr8(pmc + PMC_REG_POWER_FLAGS, static_cast<uint8_t>(~PMC_POWER_FAILURE),
                   PMC_POWER_FLAGS_BOOT_SEEN);

    IoWrite16(ACPI_PM1_ENABLE, 0);
    IoWrite32(ACPI_GPE0_ENABLE, 0);

    // Where nothing decodes the ACPI block, PM1 status reads all ones, the wake bit looks set and
    // nothing is written. Without an assigned base there is nothing to check.
    uint16_t acpiBase;
    if (StatusIsError(GetAcpiBase(&acpiBase))) {
        return;
    }
    if ((IoRead16(static_cast<uint16_t>(acpiBase + PM1_STATUS_OFFSET)) & PM1_STATUS_WAKE) == 0) {
        IoOr32(static_cast<uint16_t>(acpiBase + PM1_CONTROL_OFFSET), PM1_CONTROL_SLEEP_TYPE_S5);
    }
}

static void ApplyS3HostBridgeSettings() {
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (void)PeiGetBootMode(&mode); // a mode that cannot be read stays a full boot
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
    // A locked DMI leaves the decode as it is: identification then reads what it can.
    (void)SetLpcIoEnable(static_cast<uint16_t>(savedIoEnables | LPC_IO_ENABLE_MICROCONTROLLER));
    record.BoardIdPending = 1;
    DetectBoard(&record);
    if (record.BoardIdPending == 0) {
        (void)SetLpcIoEnable(savedIoEnables); // as above
    }
    (void)ConfigureConsole(&record); // always succeeds
    BuildGuidDataHob(&PLATFORM_INFO_HOB_GUID, &record, sizeof(record));

    // Without a default store later phases use the variables in flash.
    (void)LoadDefaultVariableStore(static_cast<const ReadOnlyVariable2Ppi*>(ppi));
    (void)DetermineBootMode();      // always succeeds
    (void)InstallSiliconPolicies(); // a policy that is not installed stops no later step
    RunBoardGpioSteps();

    // The memory policy is installed by now, so the foundation runs its callback inside this call.
    PeiServices* services = GetPeiServices();
    (*services)->NotifyPpi(services, &MemoryPolicyNotifyList);

    PchMainInit();
    CleanUpPowerManagement();
    ApplyS3HostBridgeSettings();
    return PeiInstallPpi(&ResetPpiList);
}
