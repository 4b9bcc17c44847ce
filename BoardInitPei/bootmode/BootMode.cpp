/*
 * Works out the boot mode in two passes and publishes it through PEI services. The first pass
 * turns the hardware wake state into a resume mode, lets lost RTC power override it, and stores
 * the result. The second reads that stored mode back, ranks a pending capsule and the last boot's
 * state against it, stores the winner and installs the PPIs. The stored mode is the only link
 * between the passes, so it must be set before the second one runs.
 */
#include "bootmode/BootMode.h"

#include "core/HwAccess.h"
#include "core/PeiServicesHelpers.h"
#include "pch/AcpiRegisters.h"
#include "pch/TcoTimer.h"
#include "pi/Guids.h"

constexpr PpiDescriptor MasterBootModePpiList = {PPI_DESCRIPTOR_PPI | PPI_DESCRIPTOR_TERMINATE_LIST,
                                                 &MASTER_BOOT_MODE_PPI_GUID, nullptr};
constexpr PpiDescriptor NonS3BootPpiList = {PPI_DESCRIPTOR_PPI | PPI_DESCRIPTOR_TERMINATE_LIST,
                                            &NON_S3_BOOT_PPI_GUID, nullptr};

// A failed read counts as a boot that did not complete.
constexpr uint8_t BOOT_STATE_UNCLEAN = 1;

static uint16_t ReadPowerFlags() {
    return MmioRead16(PciExpressAddress(PCH_DEVICE, PCH_PMC_FUNCTION) + PMC_REG_POWER_FLAGS);
}

// On false, sleepType is not written, so the caller's initial value stands.
bool ReadWakeSleepType(uint32_t* sleepType) {
    const uint16_t status = IoRead16(ACPI_PM1_STATUS);
    const uint32_t control = IoRead32(ACPI_PM1_CONTROL);
    if ((status & PM1_STATUS_WAKE) == 0) {
        return false;
    }
    if ((ReadPowerFlags() & (PMC_POWER_FAILURE | PMC_RTC_POWER_LOST)) == 0) {
        *sleepType = PM1_CONTROL_SLEEP_TYPE.Get(control);
        return true;
    }
    // Power failed while asleep: the saved sleep state is gone, and so is the wake.
    IoWrite16(ACPI_PM1_STATUS, PM1_STATUS_WAKE);
    // Put changes only the sleep-type field; the other control bits go back as read.
    IoWrite32(ACPI_PM1_CONTROL, PM1_CONTROL_SLEEP_TYPE.Put(control, 0));
    return false;
}

static uint8_t ReadBootState() {
    void* ppi = nullptr;
    if (StatusIsError(PeiLocatePpi(&READ_ONLY_VARIABLE2_PPI_GUID, &ppi))) {
        return BOOT_STATE_UNCLEAN;
    }
    const auto* variables = static_cast<const ReadOnlyVariable2Ppi*>(ppi);
    uint8_t value = BOOT_STATE_UNCLEAN;
    uint32_t size = sizeof(value);
    // A value longer than one byte does not fit the buffer, so it too ends as unclean.
    if (StatusIsError(variables->GetVariable(variables, u"BootState", &BOOT_STATE_VARIABLE_GUID,
                                             nullptr, &size, &value))) {
        return BOOT_STATE_UNCLEAN;
    }
    return value;
}

bool IsBootStateClean() {
    const uint8_t bootState = ReadBootState();
    const uint16_t tco2 = IoRead16(TCO2_STATUS);
    if ((tco2 & TCO2_STATUS_INTRUSION) != 0) {
        IoWrite16(TCO2_STATUS, tco2);
        return false;
    }
    // Only a stored 0 is clean; the fallback value 1 fails this test.
    return bootState == 0;
}

static bool CapsulePending(PeiServices* services) {
    void* ppi = nullptr;
    if (StatusIsError(PeiLocatePpi(&CAPSULE_PPI_GUID, &ppi))) {
        return false;
    }
    // Only an exact success code means a capsule is waiting; any other status counts as none.
    return static_cast<const CapsulePpi*>(ppi)->CheckCapsuleUpdate(services) == STATUS_SUCCESS;
}

StatusCode FinalizeBootMode(PeiServices* services) {
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (*services)->GetBootMode(services, &mode);
    if (CapsulePending(services)) {
        // A mode outside the ranking stays as it is.
        (void)UpdateBootMode(&mode, BOOT_ON_FLASH_UPDATE);
    }
    // An S5 resume is a full boot in all but name; the intrusion status is left for later.
    const BootMode candidate = mode != BOOT_ON_S5_RESUME && IsBootStateClean()
                                   ? BOOT_ASSUMING_NO_CONFIGURATION_CHANGES
                                   : BOOT_WITH_FULL_CONFIGURATION;
    (void)UpdateBootMode(&mode, candidate); // as above
    (*services)->SetBootMode(services, mode);
    // A PPI that cannot be installed is missing for its consumers; the mode is set all the same.
    (void)PeiInstallPpi(&MasterBootModePpiList);
    // Tests the final mode, not the wake type: an S3 wake with a capsule pending has become a
    // flash update by now, so this PPI is installed.
    if (mode != BOOT_ON_S3_RESUME) {
        (void)PeiInstallPpi(&NonS3BootPpiList);
    }
    return STATUS_SUCCESS;
}

StatusCode DetermineBootMode() {
    PeiServices* services = GetPeiServices();
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (*services)->GetBootMode(services, &mode);

    uint32_t sleepType = 0;
    if (ReadWakeSleepType(&sleepType)) {
        switch (sleepType) {
        case SLEEP_TYPE_S3:
            mode = BOOT_ON_S3_RESUME;
            break;
        case SLEEP_TYPE_S4:
            mode = BOOT_ON_S4_RESUME;
            break;
        case SLEEP_TYPE_S5:
            mode = BOOT_ON_S5_RESUME;
            break;
        // Any other sleep type keeps the mode read from the services above.
        default:
            break;
        }
    }
    // Comes after the switch so that it overrides any mode set before. The result ranks above a
    // flash update, so a pending capsule cannot displace it.
    if ((ReadPowerFlags() & PMC_RTC_POWER_LOST) != 0) {
        mode = BOOT_WITH_DEFAULT_SETTINGS;
    }
    (*services)->SetBootMode(services, mode);
    (void)FinalizeBootMode(services); // always succeeds
    return STATUS_SUCCESS;
}
