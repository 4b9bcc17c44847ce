// The policy records behind the PPIs the module installs, field by field, from the module's own
// record declarations and bit fields. Listed in the order the module installs the PPIs.
#include "Records.h"

#include "pi/Guids.h"
#include "policy/PchPolicy.h"
#include "policy/SiliconPolicies.h"

#include <array>

namespace sim {
namespace {

// Each bit table pairs a report label with a bit-field constant from the policy headers. The
// positions live in the constants, so a bit moved there needs no edit here, but nothing ties the
// label to the constant: rename both together.
constexpr RecordBits SILICON_BASE_HEADER_BITS[] = {
    {"Revision", SILICON_BASE_REVISION},
    {"Byte1", SILICON_BASE_HEADER_BYTE1},
};
// A single entry still needs an array, because the bit table is passed by name as the last
// argument of RECORD_FIELD.
constexpr RecordBits SILICON_BASE_FLAG_BITS[] = {
    {"BoardIdPending", SILICON_BASE_BOARD_ID_PENDING},
};

// Revision is a bit field inside Header in this record, whereas CompactPolicy and PchPolicy have a
// Revision member of their own. Only Header and Flags are broken down into bits.
constexpr RecordField SILICON_BASE_FIELDS[] = {
    RECORD_FIELD(SiliconBasePolicy, Header, SILICON_BASE_HEADER_BITS),
    RECORD_FIELD(SiliconBasePolicy, Byte2),
    RECORD_FIELD(SiliconBasePolicy, Byte3),
    RECORD_FIELD(SiliconBasePolicy, MmioWindowBase),
    RECORD_FIELD(SiliconBasePolicy, MmioWindowSize),
    RECORD_FIELD(SiliconBasePolicy, IoWindowBase),
    RECORD_FIELD(SiliconBasePolicy, IoWindowSize),
    RECORD_FIELD(SiliconBasePolicy, Flags, SILICON_BASE_FLAG_BITS),
};

// There is no entry for bit 0. Throughout these tables, a position without a named constant is
// simply left out, so gaps between labels are normal.
constexpr RecordBits COMPACT_OPTION_BITS[] = {
    {"Bit1", COMPACT_POLICY_BIT1},
    {"Bit2", COMPACT_POLICY_BIT2},
};

// Field tables must come after the bit tables they name, and before POLICY_RECORDS, which refers
// to them in turn.
constexpr RecordField COMPACT_FIELDS[] = {
    RECORD_FIELD(CompactPolicy, Revision),
    RECORD_FIELD(CompactPolicy, Options, COMPACT_OPTION_BITS),
};

// Describes Options in PchRootPortConfig. The clock request takes two entries, a present flag and
// a number, the same split that LAN_BITS uses.
constexpr RecordBits ROOT_PORT_BITS[] = {
    {"Enabled", ROOT_PORT_ENABLED},
    {"Bit1", ROOT_PORT_BIT1},
    {"Bit2", ROOT_PORT_BIT2},
    {"Bit4", ROOT_PORT_BIT4},
    {"Bit5", ROOT_PORT_BIT5},
    {"ClockRequestPresent", ROOT_PORT_CLOCK_REQUEST_PRESENT},
    {"ClockRequestNumber", ROOT_PORT_CLOCK_REQUEST_NUMBER},
    {"Bit16", ROOT_PORT_BIT16},
    {"Bit17", ROOT_PORT_BIT17},
    {"Bits18To24", ROOT_PORT_BITS18_TO_24},
    {"Bit25", ROOT_PORT_BIT25},
    {"Bit26", ROOT_PORT_BIT26},
    {"Bit31", ROOT_PORT_BIT31},
};
// Options2 is a separate member of the same root-port block, so the positions in these labels
// count from the start of that member and not on from Options.
constexpr RecordBits ROOT_PORT_OPTIONS2_BITS[] = {
    {"Bits21To24", ROOT_PORT_OPTIONS2_BITS21_TO_24},
    {"Bits25To28", ROOT_PORT_OPTIONS2_BITS25_TO_28},
    {"Bit30", ROOT_PORT_OPTIONS2_BIT30},
};
// Position 8 has no entry, so the labels jump from Bit7 to Bit9.
constexpr RecordBits PCIE_CONTROLLER_BITS[] = {
    {"Bit6", PCIE_CONTROLLER_BIT6},
    {"Bit7", PCIE_CONTROLLER_BIT7},
    {"Bit9", PCIE_CONTROLLER_BIT9},
    {"Bit10", PCIE_CONTROLLER_BIT10},
};
constexpr RecordBits SATA_CONTROLLER_BITS[] = {
    {"Bit0", SATA_CONTROLLER_BIT0},
    {"Bit2", SATA_CONTROLLER_BIT2},
    {"Bit3", SATA_CONTROLLER_BIT3},
};
// Covers only Options of a SATA port; Word1 beside it is listed without a bit table. By its label,
// Bits12To21 is ten bits wide and can hold 0 to 1023.
constexpr RecordBits SATA_PORT_BITS[] = {
    {"Enabled", SATA_PORT_ENABLED},
    {"Bit1", SATA_PORT_BIT1},
    {"Bit2", SATA_PORT_BIT2},
    {"Bit4", SATA_PORT_BIT4},
    {"Bit5", SATA_PORT_BIT5},
    {"Bit6", SATA_PORT_BIT6},
    {"Bit7", SATA_PORT_BIT7},
    {"Bits8To11", SATA_PORT_BITS8_TO_11},
    {"Bits12To21", SATA_PORT_BITS12_TO_21},
};
// The groups join without a gap: 1 + 6 + 2 + 4 bits make positions 0 to 12.
constexpr RecordBits SATA_FEATURE_BITS[] = {
    {"Bit0", SATA_FEATURE_BIT0},
    {"Bits1To6", SATA_FEATURE_BITS1_TO_6},
    {"Bits7To8", SATA_FEATURE_BITS7_TO_8},
    {"Bits9To12", SATA_FEATURE_BITS9_TO_12},
};
// Positions 6 and 7 lie between the two groups and have no label.
constexpr RecordBits SATA_REMAP_BITS[] = {
    {"Enabled", SATA_REMAP_ENABLED},
    {"Bits1To5", SATA_REMAP_BITS1_TO_5},
    {"Bits8To15", SATA_REMAP_BITS8_TO_15},
};
// Shared by five fields: the Options of the USB 2 and USB 3 ports, and UsbOptionA74, UsbOptionA78
// and UsbOptionA7C. An entry added here applies to all five, so a bit that belongs to only one of
// them needs its own table.
constexpr RecordBits USB_PORT_BITS[] = {
    {"Enabled", USB_PORT_ENABLED},
};
constexpr RecordBits LAN_BITS[] = {
    {"Enabled", LAN_ENABLED},
    {"Bit1", LAN_BIT1},
    {"Bit2", LAN_BIT2},
    {"ClockRequestPresent", LAN_CLOCK_REQUEST_PRESENT},
    {"ClockRequestNumber", LAN_CLOCK_REQUEST_NUMBER},
};
// Byte1 names a whole byte, positions 8 to 15, where its neighbours name bits; the next group goes
// on at 16.
constexpr RecordBits A98_BITS[] = {
    {"Bit0", OPTION_A98_BIT0},
    {"Byte1", OPTION_A98_BYTE1},
    {"Bits16To20", OPTION_A98_BITS16_TO_20},
    {"Bits21To23", OPTION_A98_BITS21_TO_23},
    {"Bit24", OPTION_A98_BIT24},
};
constexpr RecordBits USB_CONTROLLER_BITS[] = {
    {"Bit0", USB_CONTROLLER_BIT0},
    {"Bit1", USB_CONTROLLER_BIT1},
};
// From here on, a table named after a hexadecimal number belongs to the PchPolicy member with the
// same number: AA0_BITS goes with OptionAA0, B54_BITS with OptionB54. Keep that pairing when
// adding one, since a wrong table would still compile.
constexpr RecordBits AA0_BITS[] = {
    {"Bit0", OPTION_AA0_BIT0},
};
// The labels cover positions 0 to 18 except 7.
constexpr RecordBits AA8_BITS[] = {
    {"Bits0To1", OPTION_AA8_BITS0_TO_1},
    {"Bit2", OPTION_AA8_BIT2},
    {"Bit3", OPTION_AA8_BIT3},
    {"Bits4To5", OPTION_AA8_BITS4_TO_5},
    {"Bit6", OPTION_AA8_BIT6},
    {"Bits8To11", OPTION_AA8_BITS8_TO_11},
    {"Bits12To15", OPTION_AA8_BITS12_TO_15},
    {"Bit16", OPTION_AA8_BIT16},
    {"Bit17", OPTION_AA8_BIT17},
    {"Bit18", OPTION_AA8_BIT18},
};
constexpr RecordBits AAC_BITS[] = {
    {"Bits0To1", OPTION_AAC_BITS0_TO_1},
    {"Bit2", OPTION_AAC_BIT2},
    {"Bit3", OPTION_AAC_BIT3},
};
// Positions 1 and 2 are not labelled.
constexpr RecordBits AC4_BITS[] = {
    {"Bit0", OPTION_AC4_BIT0},
    {"Bit3", OPTION_AC4_BIT3},
};
// Fills a 32-bit value completely: three groups of nine bits take positions 0 to 26 and five
// single bits take 27 to 31. Each group can hold 0 to 511.
constexpr RecordBits B54_BITS[] = {
    {"Bits0To8", OPTION_B54_BITS0_TO_8},
    {"Bits9To17", OPTION_B54_BITS9_TO_17},
    {"Bits18To26", OPTION_B54_BITS18_TO_26},
    {"Bit27", OPTION_B54_BIT27},
    {"Bit28", OPTION_B54_BIT28},
    {"Bit29", OPTION_B54_BIT29},
    {"Bit30", OPTION_B54_BIT30},
    {"Bit31", OPTION_B54_BIT31},
};
// Two single bits are followed by a gap from 2 to 7, then four two-bit groups fill positions 8 to
// 15.
constexpr RecordBits B5C_BITS[] = {
    {"Bit0", OPTION_B5C_BIT0},
    {"Bit1", OPTION_B5C_BIT1},
    {"Bits8To9", OPTION_B5C_BITS8_TO_9},
    {"Bits10To11", OPTION_B5C_BITS10_TO_11},
    {"Bits12To13", OPTION_B5C_BITS12_TO_13},
    {"Bits14To15", OPTION_B5C_BITS14_TO_15},
};
// Nine two-bit groups take positions 0 to 17. The single Bit18 then shifts the rhythm, so the last
// pair starts at the odd position 19. In all, 18 + 1 + 2 + 1 + 1 = 23 bits are labelled, 0 to 22.
constexpr RecordBits B60_BITS[] = {
    {"Bits0To1", OPTION_B60_BITS0_TO_1},
    {"Bits2To3", OPTION_B60_BITS2_TO_3},
    {"Bits4To5", OPTION_B60_BITS4_TO_5},
    {"Bits6To7", OPTION_B60_BITS6_TO_7},
    {"Bits8To9", OPTION_B60_BITS8_TO_9},
    {"Bits10To11", OPTION_B60_BITS10_TO_11},
    {"Bits12To13", OPTION_B60_BITS12_TO_13},
    {"Bits14To15", OPTION_B60_BITS14_TO_15},
    {"Bits16To17", OPTION_B60_BITS16_TO_17},
    {"Bit18", OPTION_B60_BIT18},
    {"Bits19To20", OPTION_B60_BITS19_TO_20},
    {"Bit21", OPTION_B60_BIT21},
    {"Bit22", OPTION_B60_BIT22},
};
constexpr RecordBits B64_BITS[] = {
    {"Bit0", OPTION_B64_BIT0},
};
// Positions 0, 2 and 3 have no label.
constexpr RecordBits B7C_BITS[] = {
    {"Bit1", OPTION_B7C_BIT1},
    {"Bit4", OPTION_B7C_BIT4},
    {"Bit5", OPTION_B7C_BIT5},
    {"Bit6", OPTION_B7C_BIT6},
};
// Positions 1 and 8 have no label; Bits2To5 is one four-bit value, 0 to 15.
constexpr RecordBits B94_BITS[] = {
    {"Bit0", OPTION_B94_BIT0}, {"Bits2To5", OPTION_B94_BITS2_TO_5}, {"Bit6", OPTION_B94_BIT6},
    {"Bit7", OPTION_B94_BIT7}, {"Bit9", OPTION_B94_BIT9},
};
constexpr RecordBits PCIE_POWER_MANAGEMENT_BITS[] = {
    {"Enabled", PCIE_POWER_MANAGEMENT_ENABLED},
};
// The controller choice and the enable flag share the SerialDebugPort member, so they are listed
// apart to be read separately.
constexpr RecordBits SERIAL_DEBUG_BITS[] = {
    {"Controller", SERIAL_DEBUG_CONTROLLER},
    {"Enabled", SERIAL_DEBUG_ENABLED},
};
// Mode is a bit field within the TraceMode member, not the whole member.
constexpr RecordBits TRACE_MODE_BITS[] = {
    {"Mode", TRACE_MODE},
};
constexpr RecordBits D0C_BITS[] = {
    {"Bits0To5", OPTION_D0C_BITS0_TO_5},
};
// After the first four positions the labels jump to 19, leaving 4 to 18 out. The last two groups
// are three bits wide, 0 to 7 each.
constexpr RecordBits D14_BITS[] = {
    {"Bits0To1", OPTION_D14_BITS0_TO_1},
    {"Bit2", OPTION_D14_BIT2},
    {"Bit3", OPTION_D14_BIT3},
    {"Bits19To21", OPTION_D14_BITS19_TO_21},
    {"Bits22To24", OPTION_D14_BITS22_TO_24},
};
constexpr RecordBits PIN_ASSIGNMENT_BITS[] = {
    {"Pins", PIN_ASSIGNMENT},
};
// Applies to Options of PchExternalTuningWord, a nested block, and not to a direct member of
// PchPolicy.
constexpr RecordBits EXTERNAL_TUNING_BITS[] = {
    {"Bit0", EXTERNAL_TUNING_BIT0},
    {"Bit1", EXTERNAL_TUNING_BIT1},
};
// Each tuning value is listed after its own valid flag. The A0 value is split: the low part is
// here and the high part, with a separate flag, is in the next table.
constexpr RecordBits SATA_TUNING_WORD0_BITS[] = {
    {"Valid150", SATA_TUNING_150_VALID},
    {"Value150", SATA_TUNING_150_VALUE},
    {"ValidA0Low", SATA_TUNING_A0_LOW_VALID},
    {"ValueA0Low", SATA_TUNING_A0_LOW_VALUE},
};
// Holds the other part of A0. It belongs to Word1 of PchSataLaneTuning, so both tables are needed
// to read A0 in full.
constexpr RecordBits SATA_TUNING_WORD1_BITS[] = {
    {"ValidA0High", SATA_TUNING_A0_HIGH_VALID},
    {"ValueA0High", SATA_TUNING_A0_HIGH_VALUE},
};
// The same flag-then-value pairing as for SATA, with one pair in Word0 of PchPcieLaneTuning.
constexpr RecordBits PCIE_TUNING_BITS[] = {
    {"Valid164", PCIE_TUNING_164_VALID},
    {"Value164", PCIE_TUNING_164_VALUE},
};

// RECORD_FIELD lists a direct member of PchPolicy. RECORD_BLOCK_FIELD reaches into a nested block
// and names the member, the block's type and the field within it, with one entry for each such
// field. PchLaneParams serves two members, RootPortLaneParams and LaneParamList, so a field added
// to it needs a line under both. The bit table at the end is optional. A new policy member is
// listed only once it gets an entry here.
constexpr RecordField PCH_POLICY_FIELDS[] = {
    RECORD_FIELD(PchPolicy, Revision),
    RECORD_FIELD(PchPolicy, HeaderOption),
    RECORD_FIELD(PchPolicy, AcpiIoBase),
    RECORD_FIELD(PchPolicy, DefaultSubsystemIds),
    RECORD_FIELD(PchPolicy, GeneralOptions),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Options, ROOT_PORT_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Byte04),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Byte05),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, PortIndex),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Word08),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, LinkPowerManagementMode),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Byte11),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Byte12),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Byte13),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, LatencyPair),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Word18),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Word1A),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Word1C),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Word1E),
    RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Options2, ROOT_PORT_OPTIONS2_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, RootPortLaneParams, PchLaneParams, ParamA),
    RECORD_BLOCK_FIELD(PchPolicy, RootPortLaneParams, PchLaneParams, ParamB),
    RECORD_FIELD(PchPolicy, PcieControllerOptions, PCIE_CONTROLLER_BITS),
    RECORD_FIELD(PchPolicy, SataControllerOptions, SATA_CONTROLLER_BITS),
    RECORD_FIELD(PchPolicy, SataMode),
    RECORD_BLOCK_FIELD(PchPolicy, SataPort, PchSataPortConfig, Options, SATA_PORT_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, SataPort, PchSataPortConfig, Word1),
    RECORD_FIELD(PchPolicy, SataFeatures, SATA_FEATURE_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, SataRemap, PchSataRemapEntry, Options, SATA_REMAP_BITS),
    RECORD_FIELD(PchPolicy, UsbControllerOptions, USB_CONTROLLER_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, Usb2Port, PchUsb2PortConfig, Options, USB_PORT_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, Usb2Port, PchUsb2PortConfig, OverCurrentPin),
    RECORD_BLOCK_FIELD(PchPolicy, Usb2Port, PchUsb2PortConfig, TransmitterA),
    RECORD_BLOCK_FIELD(PchPolicy, Usb2Port, PchUsb2PortConfig, TransmitterB),
    RECORD_BLOCK_FIELD(PchPolicy, Usb2Port, PchUsb2PortConfig, TransmitterC),
    RECORD_BLOCK_FIELD(PchPolicy, Usb2Port, PchUsb2PortConfig, TransmitterD),
    RECORD_BLOCK_FIELD(PchPolicy, Usb3Port, PchUsb3PortConfig, Options, USB_PORT_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, Usb3Port, PchUsb3PortConfig, OverCurrentPin),
    RECORD_FIELD(PchPolicy, UsbOptionA74, USB_PORT_BITS),
    RECORD_FIELD(PchPolicy, UsbOptionA78, USB_PORT_BITS),
    RECORD_FIELD(PchPolicy, UsbOptionA7C, USB_PORT_BITS),
    RECORD_FIELD(PchPolicy, OptionA98, A98_BITS),
    RECORD_FIELD(PchPolicy, OptionA9C),
    RECORD_FIELD(PchPolicy, OptionAA0, AA0_BITS),
    RECORD_FIELD(PchPolicy, HpetBase),
    RECORD_FIELD(PchPolicy, OptionAA8, AA8_BITS),
    RECORD_FIELD(PchPolicy, OptionAAC, AAC_BITS),
    RECORD_FIELD(PchPolicy, MaskAB0),
    RECORD_FIELD(PchPolicy, MaskAB4),
    RECORD_FIELD(PchPolicy, ValueAB8),
    RECORD_FIELD(PchPolicy, LanOptions, LAN_BITS),
    RECORD_FIELD(PchPolicy, OptionAC4, AC4_BITS),
    RECORD_FIELD(PchPolicy, SmbusIoBase),
    RECORD_FIELD(PchPolicy, ReservedSmbusAddressCount),
    RECORD_FIELD(PchPolicy, ReservedSmbusAddress),
    RECORD_FIELD(PchPolicy, OptionB4C),
    RECORD_FIELD(PchPolicy, OptionB50),
    RECORD_FIELD(PchPolicy, OptionB54, B54_BITS),
    RECORD_FIELD(PchPolicy, OptionB5C, B5C_BITS),
    RECORD_FIELD(PchPolicy, OptionB60, B60_BITS),
    RECORD_FIELD(PchPolicy, OptionB64, B64_BITS),
    RECORD_FIELD(PchPolicy, OptionB68),
    RECORD_FIELD(PchPolicy, OptionB6C),
    RECORD_FIELD(PchPolicy, OptionB78),
    RECORD_FIELD(PchPolicy, OptionB7C, B7C_BITS),
    RECORD_FIELD(PchPolicy, ValueB80),
    RECORD_FIELD(PchPolicy, ValueB84),
    RECORD_FIELD(PchPolicy, ValueB88),
    RECORD_FIELD(PchPolicy, ValueB8C),
    RECORD_FIELD(PchPolicy, ValueB90),
    RECORD_FIELD(PchPolicy, OptionB94, B94_BITS),
    RECORD_FIELD(PchPolicy, OptionB99),
    RECORD_FIELD(PchPolicy, PciePowerManagement, PCIE_POWER_MANAGEMENT_BITS),
    RECORD_FIELD(PchPolicy, OptionBB8),
    RECORD_FIELD(PchPolicy, ValueBBC),
    RECORD_FIELD(PchPolicy, ValueBC0),
    RECORD_FIELD(PchPolicy, SerialIoMode),
    RECORD_FIELD(PchPolicy, OptionBD3),
    RECORD_FIELD(PchPolicy, OptionBD4),
    RECORD_FIELD(PchPolicy, OptionBDA),
    RECORD_FIELD(PchPolicy, OptionBDB),
    RECORD_FIELD(PchPolicy, OptionBDC),
    RECORD_FIELD(PchPolicy, SerialDebugPort, SERIAL_DEBUG_BITS),
    RECORD_FIELD(PchPolicy, InterruptRouteCount),
    RECORD_BLOCK_FIELD(PchPolicy, InterruptRoute, PchInterruptRoute, Device),
    RECORD_BLOCK_FIELD(PchPolicy, InterruptRoute, PchInterruptRoute, Function),
    RECORD_BLOCK_FIELD(PchPolicy, InterruptRoute, PchInterruptRoute, Pin),
    RECORD_BLOCK_FIELD(PchPolicy, InterruptRoute, PchInterruptRoute, Irq),
    RECORD_FIELD(PchPolicy, PirqRoute),
    RECORD_FIELD(PchPolicy, OptionCFC),
    RECORD_FIELD(PchPolicy, OptionCFD),
    RECORD_FIELD(PchPolicy, OptionCFE),
    RECORD_FIELD(PchPolicy, TraceMode, TRACE_MODE_BITS),
    RECORD_FIELD(PchPolicy, TraceRegion0Size),
    RECORD_FIELD(PchPolicy, TraceRegion1Size),
    RECORD_FIELD(PchPolicy, OptionD0C, D0C_BITS),
    RECORD_FIELD(PchPolicy, OptionD10),
    RECORD_FIELD(PchPolicy, OptionD14, D14_BITS),
    RECORD_FIELD(PchPolicy, PinAssignment, PIN_ASSIGNMENT_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, ExternalTuning, PchExternalTuningWord, Options,
                       EXTERNAL_TUNING_BITS),
    RECORD_FIELD(PchPolicy, OptionD50),
    RECORD_FIELD(PchPolicy, OptionD54),
    RECORD_FIELD(PchPolicy, OptionD58),
    RECORD_FIELD(PchPolicy, OptionD5C),
    RECORD_FIELD(PchPolicy, OptionD60),
    RECORD_FIELD(PchPolicy, OptionD62),
    RECORD_FIELD(PchPolicy, OptionD66),
    RECORD_BLOCK_FIELD(PchPolicy, SataLaneTuning, PchSataLaneTuning, Word0, SATA_TUNING_WORD0_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, SataLaneTuning, PchSataLaneTuning, Word1, SATA_TUNING_WORD1_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, PcieLaneTuning, PchPcieLaneTuning, Word0, PCIE_TUNING_BITS),
    RECORD_BLOCK_FIELD(PchPolicy, LaneParamList, PchLaneParams, ParamA),
    RECORD_BLOCK_FIELD(PchPolicy, LaneParamList, PchLaneParams, ParamB),
};

// The array's length is deduced from its elements, so a further record needs no count changed.
// Within an entry, the name, GUID, size and field table must all describe the same struct: the
// size follows the declaration through sizeof, but a field table from another record would compile
// just as well. The order of the entries is the order callers see, so a new one belongs at its
// place in the installation order.
constexpr std::array POLICY_RECORDS = {
    RecordLayout{"SiliconBasePolicy", SILICON_BASE_POLICY_PPI_GUID, sizeof(SiliconBasePolicy),
                 SILICON_BASE_FIELDS, RecordSource::Ppi},
    RecordLayout{"PchPolicy", PCH_POLICY_PPI_GUID, sizeof(PchPolicy), PCH_POLICY_FIELDS,
                 RecordSource::Ppi},
    RecordLayout{"CompactPolicy", COMPACT_POLICY_PPI_GUID, sizeof(CompactPolicy), COMPACT_FIELDS,
                 RecordSource::Ppi},
};

} // namespace

std::span<const RecordLayout> PolicyRecords() {
    // Hands out a read-only view and copies nothing. The view stays valid for the whole run,
    // because the array and the tables it refers to have static storage.
    return POLICY_RECORDS;
}

} // namespace sim
