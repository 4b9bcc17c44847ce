#include "pch/PchInit.h"

#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/PciHeader.h"
#include "core/PeiServicesHelpers.h"
#include "pch/LpcDecode.h"
#include "pch/MeDevices.h"
#include "pch/PchResources.h"
#include "pch/TcoTimeoutHob.h"
#include "pch/TcoTimer.h"
#include "pi/Guids.h"

constexpr uint32_t P2SB_REG_SIDEBAND_BAR = PCI_REG_BAR0;

// Sideband settings made around the rest: one bit each in the RTC, the interrupt and timer
// subsystem and the SMBus controller.
constexpr uint8_t PCR_PORT_RTC = 0xC3;
constexpr uint16_t RTC_CONFIGURATION = 0x3400;
constexpr uint32_t RTC_CONFIGURATION_SET = 1u << 2;
constexpr uint8_t PCR_PORT_ITSS = 0xC4;
constexpr uint16_t ITSS_GENERAL_CONTROL = 0x31FC;
constexpr uint32_t ITSS_GENERAL_CONTROL_BIT17 = 1u << 17;
constexpr uint8_t PCR_PORT_SMBUS = 0xC6;
constexpr uint16_t SMBUS_GENERAL_CONTROL = 0x000C;
constexpr uint32_t SMBUS_GENERAL_CONTROL_SET = 1u << 1;

// NMI status and control: bits 2 and 3 keep SERR# and IOCHK# from raising an NMI.
constexpr uint16_t NMI_STATUS_CONTROL_PORT = 0x61;
constexpr uint8_t NMI_SERR_DISABLE = 1u << 2;
constexpr uint8_t NMI_IOCHK_DISABLE = 1u << 3;
constexpr uint8_t NMI_SOURCES_DISABLED = NMI_SERR_DISABLE | NMI_IOCHK_DISABLE;
static_assert(NMI_SOURCES_DISABLED == 0x0C);

struct MeFunctionSetting {
    uint32_t Function;
    uint32_t Enable;
};

// In this order: HECI 1 stays, HECI 2 and 3 are hidden, then the two other functions stay.
constexpr MeFunctionSetting ME_FUNCTION_SETTINGS[] = {
    {0, 1}, {1, 0}, {4, 0}, {3, 1}, {2, 1},
};

// A locked DMI leaves the decodes as an earlier stage set them.
static void SetLpcDecodes() {
    (void)SetLpcIoDecode();
    (void)SetLpcIoEnable(LPC_IO_ENABLES_VALUE);
    (void)SetBiosDecodeEnable();
}

static void MaskNmiSources() {
    IoOr8(NMI_STATUS_CONTROL_PORT, NMI_SOURCES_DISABLED);
}

// Records whether the last boot ended in a TCO second time-out, read before it is cleared.
static void BuildTcoTimeoutHob(uint8_t tco2Status) {
    auto* hob = static_cast<HobGuidType*>(
        AllocateHob(HOB_TYPE_GUID_EXTENSION, sizeof(HobGuidType) + sizeof(TcoTimeoutHobData)));
    if (hob == nullptr) {
        return;
    }
    GuidCopy(&hob->Name, &TCO_TIMEOUT_HOB_GUID);
    reinterpret_cast<TcoTimeoutHobData*>(hob + 1)->SecondTimeoutStatus =
        (tco2Status & TCO2_STATUS_SECOND_TIMEOUT) != 0 ? 1 : 0;
}

void PchEntryInit() {
    const uint32_t p2sb = PciExpressAddress(PCH_DEVICE, PCH_P2SB_FUNCTION);
    MmioWrite32(p2sb + P2SB_REG_SIDEBAND_BAR, PCR_BASE);
    MmioOr8(p2sb + PCI_REG_COMMAND, PCI_COMMAND_MEMORY_SPACE);

    // A locked DMI, a hidden function or a locked TCO base leaves what an earlier stage placed;
    // later steps read the bases back rather than assume them.
    (void)SetAcpiBase();
    (void)SetPwrmBase();
    (void)SetTcoBase();
    SetLpcDecodes();

    // The sideband offsets are aligned: none of these is refused.
    (void)PcrOr32(PCR_PORT_RTC, RTC_CONFIGURATION, RTC_CONFIGURATION_SET);
    (void)PcrOr32(PCR_PORT_ITSS, ITSS_GENERAL_CONTROL, ITSS_GENERAL_CONTROL_BIT17);

    HaltTcoTimer();
    BuildTcoTimeoutHob(IoRead8(TCO2_STATUS));
    ClearTcoSecondTimeout();
    RunTcoTimerOnce();
    MaskNmiSources();

    (void)PcrAnd32(PCR_PORT_ITSS, ITSS_GENERAL_CONTROL, ~ITSS_GENERAL_CONTROL_BIT17);
}

void PchMainInit() {
    SetLpcDecodes();

    (void)PcrOr32(PCR_PORT_RTC, RTC_CONFIGURATION, RTC_CONFIGURATION_SET); // aligned: never refused
    (void)PcrOr32(PCR_PORT_SMBUS, SMBUS_GENERAL_CONTROL, SMBUS_GENERAL_CONTROL_SET);

    for (const MeFunctionSetting& setting : ME_FUNCTION_SETTINGS) {
        SetMeDeviceFunction(setting.Function, setting.Enable);
    }

    HaltTcoTimer();
    ClearTcoSecondTimeout();

    // No free generic range or a locked DMI leaves the board window as it was.
    (void)EnsureLpcGenericIoRange();
    MaskNmiSources();
}
