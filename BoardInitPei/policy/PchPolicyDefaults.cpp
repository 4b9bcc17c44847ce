// CreatePchPolicy: the PCH policy record as created, before the update. Every default is the
// result of a read-modify-write on the zero-filled record; where the consumer's layout gives a
// field by its bits, the value is built from those bits and pinned to the record's literal.
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "pch/PchIdentification.h"
#include "pch/PchResources.h"
#include "policy/PchPolicy.h"
#include "policy/PchPolicyTables.h"

// Allocates the PCH policy record and fills it with fixed starting values. CreatePchPolicy reads
// the chip series, turns it into port counts, hands the record in turn to the root-port, SATA, USB
// and option helpers, then writes a last group of fields itself. The helpers share no state beyond
// that record and report no errors, so a failed allocation is the only error returned. The series
// acts directly on the latency pair and the interrupt routes, and through the port counts on how
// many port slots are filled. Port slots beyond those counts mostly stay zero from the allocation.
constexpr uint32_t ROOT_PORT_OPTIONS_DEFAULT = ROOT_PORT_ENABLED.Value(1) |
                                               ROOT_PORT_BIT2.Value(1) | ROOT_PORT_BIT5.Value(1) |
                                               ROOT_PORT_BIT25.Value(1);
static_assert(ROOT_PORT_OPTIONS_DEFAULT == 0x02000025);
// 5 << 21 is 0x00A00000 and 7 << 25 is 0x0E000000; with bit 30 (0x40000000) they add up to
// 0x4EA00000.
constexpr uint32_t ROOT_PORT_OPTIONS2_DEFAULT = ROOT_PORT_OPTIONS2_BIT30.Value(1) |
                                                ROOT_PORT_OPTIONS2_BITS21_TO_24.Value(5) |
                                                ROOT_PORT_OPTIONS2_BITS25_TO_28.Value(7);
static_assert(ROOT_PORT_OPTIONS2_DEFAULT == 0x4EA00000);
// The default's fields replace their bits; the word's other bits are kept.
constexpr uint32_t ROOT_PORT_OPTIONS2_DEFAULT_FIELDS = ROOT_PORT_OPTIONS2_BIT30.Mask() |
                                                       ROOT_PORT_OPTIONS2_BITS21_TO_24.Mask() |
                                                       ROOT_PORT_OPTIONS2_BITS25_TO_28.Mask();
static_assert(ROOT_PORT_OPTIONS2_DEFAULT_FIELDS == 0x5FE00000);
// Both halves of the word carry the same 16-bit value: 0x0846 here, 0x1003 for the compact series.
constexpr uint32_t LATENCY_PAIR_FULL_SERIES = 0x08460846;
constexpr uint32_t LATENCY_PAIR_COMPACT_SERIES = 0x10031003;

// The table gives the SATA controller word as created with bits 0, 2 and 3 set (0x0D), which is
// the value built here.
constexpr uint32_t SATA_CONTROLLER_DEFAULT =
    SATA_CONTROLLER_BIT0.Value(1) | SATA_CONTROLLER_BIT2.Value(1) | SATA_CONTROLLER_BIT3.Value(1);
static_assert(SATA_CONTROLLER_DEFAULT == 0x0D);
// 0x271 (625) fills a ten-bit field from bit 12 and gives 0x00271000; 0xF from bit 8 gives 0xF00,
// and the enable bit gives 1.
constexpr uint32_t SATA_PORT_DEFAULT = SATA_PORT_ENABLED.Value(1) |
                                       SATA_PORT_BITS8_TO_11.Value(0xF) |
                                       SATA_PORT_BITS12_TO_21.Value(0x271);
static_assert(SATA_PORT_DEFAULT == 0x00271F01);
// The mask spans whole fields, not just the bits the default sets. 0x271 has zero bits inside its
// field, and an OR alone would let old ones survive there.
constexpr uint32_t SATA_PORT_DEFAULT_FIELDS =
    SATA_PORT_ENABLED.Mask() | SATA_PORT_BITS8_TO_11.Mask() | SATA_PORT_BITS12_TO_21.Mask();
static_assert(SATA_PORT_DEFAULT_FIELDS == 0x003FFF01);
// Bits 1-6 and 9-12 set, bits 7-8 cleared, the rest kept.
constexpr uint32_t SATA_FEATURE_DEFAULT =
    SATA_FEATURE_BITS1_TO_6.Mask() | SATA_FEATURE_BITS9_TO_12.Mask();
static_assert(SATA_FEATURE_DEFAULT == 0x1E7E);
// Bits 7 and 8 need their own mask because SATA_FEATURE_DEFAULT leaves them out, and an OR cannot
// clear a bit.
constexpr uint32_t SATA_FEATURE_KEEP = static_cast<uint32_t>(~SATA_FEATURE_BITS7_TO_8.Mask());
static_assert(SATA_FEATURE_KEEP == 0xFFFFFE7F);
constexpr uint8_t SATA_REMAP_DEFAULT = 100; // bits 8-15 of the entry word

constexpr uint8_t USB2_TRANSMITTER_DEFAULT[4] = {3, 2, 1, 1};

// 2 in the low field, 4 from bit 2, 0x200 from bit 8 and 0x4000 from bit 12 make 0x4206.
constexpr uint32_t OPTION_AA8_DEFAULT = OPTION_AA8_BITS0_TO_1.Value(2) | OPTION_AA8_BIT2.Value(1) |
                                        OPTION_AA8_BITS8_TO_11.Value(2) |
                                        OPTION_AA8_BITS12_TO_15.Value(4);
static_assert(OPTION_AA8_DEFAULT == 0x4206);
constexpr uint32_t LAN_OPTIONS_DEFAULT = LAN_ENABLED.Value(1) | LAN_BIT1.Value(1);
static_assert(LAN_OPTIONS_DEFAULT == 3);
constexpr uint32_t SERIAL_DEBUG_DEFAULT = SERIAL_DEBUG_CONTROLLER.Value(2);
static_assert(SERIAL_DEBUG_DEFAULT == 2);
constexpr uint8_t SERIAL_IO_MODE_DEFAULT = 2;
constexpr uint32_t OPTION_D14_DEFAULT = 0x00800001;
constexpr uint32_t OPTION_D5C_DEFAULT = 0x035ADEEE;
constexpr uint16_t OPTION_D60_DEFAULT = 0xA9AA;
constexpr uint16_t OPTION_D66_DEFAULT = 0xCCCC;
constexpr uint32_t OPTION_D62_DEFAULT = 0xBBBBBBBB;

// The port count is used as an index limit without a check, so it must fit both RootPort and
// RootPortLaneParams.
static void SetRootPortDefaults(PchPolicy* policy, uint32_t series, const PchPortCounts& ports) {
    for (uint8_t i = 0; i < ports.RootPorts; ++i) {
        PchRootPortConfig& port = policy->RootPort[i];
        // Bit 26 is cleared and bits 0, 2, 5 and 25 are set; the others pass through. On the
        // zero-filled record the result is 0x02000025.
        port.Options = (port.Options & ~ROOT_PORT_BIT26.Mask()) | ROOT_PORT_OPTIONS_DEFAULT;
        port.PortIndex = i;
        port.LinkPowerManagementMode = LINK_POWER_MANAGEMENT_ON;
        port.Byte11 = 3;
        port.Byte12 = 1;
        // There is no final else: for any other series LatencyPair keeps the zero it was allocated
        // with.
        if (series == PCH_SERIES_FULL) {
            port.LatencyPair = LATENCY_PAIR_FULL_SERIES;
        } else if (series == PCH_SERIES_COMPACT) {
            port.LatencyPair = LATENCY_PAIR_COMPACT_SERIES;
        }
        port.Word18 = 0x0202;
        port.Word1A = 60;
        port.Word1C = 0x0202;
        port.Word1E = 60;
        port.Options2 =
            (port.Options2 & ~ROOT_PORT_OPTIONS2_DEFAULT_FIELDS) | ROOT_PORT_OPTIONS2_DEFAULT;
    }
    for (uint8_t i = 0; i < ports.RootPorts; ++i) {
        policy->RootPortLaneParams[i].ParamA = 6;
        policy->RootPortLaneParams[i].ParamB = 2;
    }
    // This list has a fixed length and is filled whole, whatever the number of root ports.
    for (uint32_t k = 0; k < PCH_LANE_PARAM_LIST_ENTRIES; ++k) {
        policy->LaneParamList[k] = LANE_PARAM_LIST_DEFAULT[k];
    }
}

// Only the port loop depends on the series' port count, which must fit SataPort; the controller,
// feature and remap words are set on every call.
static void SetSataDefaults(PchPolicy* policy, const PchPortCounts& ports) {
    policy->SataControllerOptions |= SATA_CONTROLLER_DEFAULT;
    policy->SataMode = 0;
    for (uint8_t p = 0; p < ports.SataPorts; ++p) {
        PchSataPortConfig& port = policy->SataPort[p];
        port.Options = (port.Options & ~SATA_PORT_DEFAULT_FIELDS) | SATA_PORT_DEFAULT;
    }
    policy->SataFeatures = (policy->SataFeatures & SATA_FEATURE_KEEP) | SATA_FEATURE_DEFAULT;
    for (PchSataRemapEntry& entry : policy->SataRemap) {
        // 100 placed in bits 8 to 15 reads as 0x6400 in a word that was zero.
        entry.Options = SATA_REMAP_BITS8_TO_15.Put(entry.Options, SATA_REMAP_DEFAULT);
    }
}

// Ports are enabled only up to the counts for this series. Usb3Ports also indexes the over-current
// table, so it must fit that table as well as the port array.
static void SetUsbDefaults(PchPolicy* policy, const PchPortCounts& ports) {
    for (uint8_t i = 0; i < ports.Usb2Ports; ++i) {
        policy->Usb2Port[i].Options |= USB_PORT_ENABLED.Mask();
    }
    for (uint8_t i = 0; i < ports.Usb3Ports; ++i) {
        policy->Usb3Port[i].Options |= USB_PORT_ENABLED.Mask();
    }
    // Unlike the enable loop above, this one covers all USB2 slots, so a port the series lacks
    // still gets a pin and transmitter values but no enable bit.
    for (uint32_t i = 0; i < PCH_MAX_USB2_PORTS; ++i) {
        PchUsb2PortConfig& port = policy->Usb2Port[i];
        port.OverCurrentPin = USB2_OVER_CURRENT_DEFAULT[i];
        port.TransmitterA = USB2_TRANSMITTER_DEFAULT[0];
        port.TransmitterB = USB2_TRANSMITTER_DEFAULT[1];
        port.TransmitterC = USB2_TRANSMITTER_DEFAULT[2];
        port.TransmitterD = USB2_TRANSMITTER_DEFAULT[3];
    }
    // USB3 pins stop at the ports present, so later slots keep zero.
    for (uint8_t i = 0; i < ports.Usb3Ports; ++i) {
        policy->Usb3Port[i].OverCurrentPin = USB3_OVER_CURRENT_DEFAULT[i];
    }
    // Clearing the bit changes nothing on a fresh record; it states that these three options start
    // disabled.
    policy->UsbOptionA74 &= ~USB_PORT_ENABLED.Mask();
    policy->UsbOptionA78 &= ~USB_PORT_ENABLED.Mask();
    policy->UsbOptionA7C &= ~USB_PORT_ENABLED.Mask();
}

static void SetOptionDefaults(PchPolicy* policy, uint32_t series) {
    policy->OptionA98 |= OPTION_A98_BIT24.Mask();
    policy->OptionA9C = 2;
    policy->OptionAA0 |= 1;
    policy->HpetBase = 0xFED00000;
    policy->OptionAA8 = OPTION_AA8_DEFAULT;
    policy->OptionAAC = OPTION_AAC_BITS0_TO_1.Value(2);
    policy->MaskAB0 = 0;
    policy->MaskAB4 = 0;
    policy->ValueAB8 = 600;
    policy->LanOptions = LAN_OPTIONS_DEFAULT;
    policy->OptionAC4 |= OPTION_AC4_BIT0.Mask();
    policy->SmbusIoBase = PCH_SMBUS_IO_BASE;
    // The count and the loop below use the same constant, so the record never announces more
    // addresses than were written.
    policy->ReservedSmbusAddressCount = PCH_RESERVED_SMBUS_ADDRESSES;
    for (uint32_t k = 0; k < PCH_RESERVED_SMBUS_ADDRESSES; ++k) {
        policy->ReservedSmbusAddress[k] = RESERVED_SMBUS_ADDRESSES_DEFAULT[k];
    }
    policy->OptionB4C = 7;
    policy->OptionB50 = 5;
    // Bits 30 and 31 together give 0xC0000000.
    policy->OptionB54 = OPTION_B54_BIT30.Value(1) | OPTION_B54_BIT31.Value(1);
    policy->OptionB5C = 2;
    policy->OptionB60 = OPTION_B60_BIT22.Value(1);
    policy->OptionB64 = 0;
    policy->OptionB68 = 3;
    policy->OptionB6C = 3;
    policy->OptionB78 = 0x17;
    policy->OptionB7C = 0x42;
    policy->ValueB80 = 0;
    policy->ValueB84 = 2;
    policy->ValueB88 = 4;
    policy->ValueB8C = 3;
    policy->ValueB90 = 3;
    policy->OptionB94 = 0x904;
    policy->OptionB99 = 0xFF;
    policy->PciePowerManagement |= PCIE_POWER_MANAGEMENT_ENABLED.Mask();
    policy->OptionBB8 |= 1;
    policy->ValueBBC = 0;
    policy->ValueBC0 = 0;
    for (uint8_t& mode : policy->SerialIoMode) {
        mode = SERIAL_IO_MODE_DEFAULT;
    }
    policy->OptionBD3 = 1;
    // The array is already zero from the allocation, so this only makes the default explicit.
    MemZero(policy->OptionBD4, sizeof policy->OptionBD4);
    policy->OptionBDA = 0;
    policy->OptionBDB = 0;
    MemZero(policy->OptionBDC, sizeof policy->OptionBDC);
    policy->SerialDebugPort = SERIAL_DEBUG_DEFAULT;

    // Serves as both the next free index and the final count, which lets the compact routes follow
    // the common ones without a gap.
    uint32_t routes = 0;
    for (const PchInterruptRoute& route : INTERRUPT_ROUTES_DEFAULT) {
        policy->InterruptRoute[routes++] = route;
    }
    // The common table fills entries 0 to 46, so these two land at 47 and 48. InterruptRoute must
    // therefore hold at least 49 entries.
    if (series == PCH_SERIES_COMPACT) {
        for (const PchInterruptRoute& route : INTERRUPT_ROUTES_COMPACT_EXTRA) {
            policy->InterruptRoute[routes++] = route;
        }
    }
    // The count is 47, or 49 for the compact series, so narrowing to eight bits loses nothing. It
    // must be taken after both loops.
    policy->InterruptRouteCount = static_cast<uint8_t>(routes);
    for (uint32_t k = 0; k < PCH_PIRQ_ROUTES; ++k) {
        policy->PirqRoute[k] = PIRQ_ROUTES_DEFAULT[k];
    }

    policy->TraceMode = 0;
    policy->TraceRegion0Size = 0;
    policy->TraceRegion1Size = 0;
    policy->OptionD0C = 1;
    policy->OptionD10 |= OPTION_D10_BIT0.Mask();
    policy->PinAssignment |= 1;
    for (PchExternalTuningWord& word : policy->ExternalTuning) {
        word.Options = 0;
    }
    policy->OptionD50 |= 2;
    policy->OptionD54 |= OPTION_D54_BIT0.Mask();
    policy->OptionD58 = 0x0F;
}

// out must point to writable storage. On success it receives the new record, which this function
// does not keep or free; on failure it is left untouched.
StatusCode CreatePchPolicy(PchPolicy** out) {
    const uint32_t series = GetPchSeries();
    auto* policy = static_cast<PchPolicy*>(AllocateZeroPool(sizeof(PchPolicy)));
    if (policy == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    // The counts come from the same series value passed to the helpers, so port limits and
    // series-specific defaults agree.
    const PchPortCounts ports = GetPchPortCounts(series);
    policy->PcieControllerOptions |= PCIE_CONTROLLER_BIT10.Mask();
    policy->Revision = PCH_POLICY_REVISION;
    policy->AcpiIoBase = PCH_ACPI_BASE;
    policy->DefaultSubsystemIds = PCH_DEFAULT_SUBSYSTEM_IDS;
    SetRootPortDefaults(policy, series, ports);
    SetSataDefaults(policy, ports);
    SetUsbDefaults(policy, ports);
    SetOptionDefaults(policy, series);
    // The eight bytes at 0xD60 end as AA A9 BB BB BB BB CC CC: the 32-bit value written last
    // replaces the high half of the first word.
    policy->OptionD5C = OPTION_D5C_DEFAULT;
    // The field is still zero here, so the OR stores exactly 0xA9AA.
    policy->OptionD60 |= OPTION_D60_DEFAULT;
    policy->OptionD66 = OPTION_D66_DEFAULT;
    policy->OptionD14 = OPTION_D14_DEFAULT;
    *out = policy;
    // The caller's pointer is already set, but these writes reach the same record and nothing
    // after the allocation check can return early, so the caller gets it complete.
    policy->OptionCFC = 14;
    policy->OptionCFD = 9;
    policy->OptionCFE = 9;
    policy->OptionD62 = OPTION_D62_DEFAULT;
    return STATUS_SUCCESS;
}
