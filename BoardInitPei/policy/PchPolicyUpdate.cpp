// UpdatePchPolicy: the record as created, overwritten from the built-in PCH settings, the board
// record, the "PciePwrMgmt" variable and the LAN hardware, step by step. A setting copied into a
// bit range keeps every other bit of its word.
//
// The PCH series is read once at the start; the port counts follow from it.
#include "core/PeiServicesHelpers.h"
#include "core/VariableRead.h"
#include "identification/PlatformInfo.h"
#include "pch/PchIdentification.h"
#include "pi/Guids.h"
#include "policy/ExternalTuningPpi.h"
#include "policy/HsioLaneTuning.h"
#include "policy/PchLanPresence.h"
#include "policy/PchPolicy.h"
#include "policy/PchPolicyTables.h"
#include "policy/PlatformConfigDefaults.h"

// Fills one PchPolicy record from a settings structure, helper by helper, with UpdatePchPolicyFrom
// as the driver. It takes a snapshot of the board record, then the PCH series and its port counts,
// and passes these to the helpers that need them. The helpers communicate only through the record,
// so their order matters: the board's clock-request wiring goes in before the per-port settings
// that may replace it, and the serial-I/O modes are final before pins are withdrawn for them. The
// returned status comes from the power-management variable read unless the external tuning step
// replaces it.
constexpr uint8_t BOARD_TYPE_THREE_SATA_PORTS = 4;
constexpr uint32_t BOARD_TYPE_SATA_PORTS = 3;
constexpr uint8_t PLATFORM_FLAVOR_SATA_BIT2 = 1;
constexpr uint32_t SATA_PORTS_WITH_BIT2 = 3;
constexpr uint8_t SATA_MODE_REMAPPED = 1;

// Any other mode leaves a port as AssignBoardClockRequests left it. The built-in settings hold 0
// for every port, so by default the board's wiring stands.
constexpr uint8_t CLOCK_REQUEST_MODE_NONE = 1;
constexpr uint8_t CLOCK_REQUEST_MODE_NUMBERED = 2;
// These are exclusive limits: the compact series takes request numbers 0 to 5, the full series 0
// to 15.
constexpr uint8_t CLOCK_REQUEST_LINES_COMPACT_SERIES = 6;
constexpr uint8_t CLOCK_REQUEST_LINES_FULL_SERIES = 16;

// SerialIoSetting values 0, 1, 2 give the policy modes 0, 2, 1; others keep the default.
constexpr uint8_t SERIAL_IO_MODE_BY_SETTING[] = {0, 2, 1};
constexpr uint8_t SERIAL_IO_DEBUG_FIRST = 7; // SerialDebugController n uses SerialIoMode[7 + n]
// SERIAL_IO_MODE_BY_SETTING cannot produce this mode, as its values stop at 2. Only the
// debug-controller branch of UpdateSerialIo writes it.
constexpr uint8_t SERIAL_IO_MODE_DEBUG = 4;

// Option words known only by the values the PCH code expects in them.
constexpr uint32_t OPTION_B6C_SHARED = 3;
// Binary 101: within the three-bit field, bits 0 and 2 are set and bit 1 is cleared.
constexpr uint32_t OPTION_B50_UPDATED = 5;

// Indexed by the trace region size settings. The steps are uneven: index 1 is 1 MiB, 2 is 8 MiB, 3
// is 64 MiB, and from there each entry doubles up to 1 GiB at index 7.
constexpr uint32_t TRACE_REGION_SIZES[] = {0,         0x100000,   0x800000,   0x4000000,
                                           0x8000000, 0x10000000, 0x20000000, 0x40000000};

constexpr char16_t PCIE_POWER_MANAGEMENT_VARIABLE[] = u"PciePwrMgmt";

constexpr uint8_t BOARD_SKU_TRANSMITTER_A = 2;
constexpr uint8_t BOARD_SKU_TRANSMITTER_B = 1;
constexpr uint8_t BOARD_SKU_A_PORTS = 10;
// Both byte lists are in the order TransmitterA, B, C, D.
constexpr uint8_t BOARD_SKU_A_BYTES[4] = {7, 0, 2, 1};
constexpr uint8_t BOARD_SKU_B_BYTES[4] = {7, 0, 3, 0};
constexpr uint8_t BOARD_SKU_A_PORT8 = 8;
constexpr uint8_t BOARD_SKU_A_PORT8_B = 5; // port 8's second byte on these boards
constexpr BoardIdList BOARD_SKU_A_PORT8_BOARDS = {{0x04, 0x14}, 2};
constexpr uint8_t BOARD_SKU_A_PORT_WITHOUT_B = 9;

// A copy of the platform fields used here, so that the later steps need no pointer to the platform
// information and no null checks.
struct BoardRecord {
    uint16_t BoardId;
    uint8_t PlatformFlavor;
    uint8_t BoardType;
    uint8_t BoardSku;
};

// If the lookup fails or yields no pointer, the default board id is used with zeros elsewhere.
// Zero matches none of the special board type, flavor or SKU values, so those branches are then
// skipped, while the board-id tables are still searched.
static BoardRecord ReadBoardRecord() {
    PlatformInfo* info = nullptr;
    if (GetPlatformInfo(&info) != STATUS_SUCCESS || info == nullptr) {
        return BoardRecord{BOARD_ID_DEFAULT, 0, 0, 0};
    }
    return BoardRecord{info->BoardId, info->PlatformFlavor, info->BoardType, info->BoardSku};
}

// Without LAN hardware only the enable bit is cleared and LAN_BIT2 keeps its created value.
// AssignBoardClockRequests later adds the LAN clock request to the same word from the board table
// alone, whatever was decided here.
static void UpdateLan(const PchSettings& s, PchPolicy* p, uint32_t series) {
    if (!LanPresent(series)) {
        p->LanOptions = LAN_ENABLED.Put(p->LanOptions, 0);
        return;
    }
    p->LanOptions = LAN_ENABLED.Put(p->LanOptions, s.LanEnable);
    p->LanOptions = LAN_BIT2.Put(p->LanOptions, s.LanBit2);
}

static void UpdateControllers(const PchSettings& s, PchPolicy* p) {
    // This bit and OPTION_AC4_BIT3 below are forced on; no setting controls them.
    p->OptionAC4 |= OPTION_AC4_BIT0.Mask();
    p->SataControllerOptions =
        SATA_CONTROLLER_BIT0.Put(p->SataControllerOptions, s.SataControllerBit0);
    p->OptionB94 = OPTION_B94_BIT0.Put(p->OptionB94, s.PchB94Bit0);
    p->GeneralOptions = GENERAL_OPTION_BIT0.Put(p->GeneralOptions, s.PchGeneralBit0);
    p->SmbusIoBase = PCH_SMBUS_IO_BASE;
    // The stored count and the copy loop use the same constant, so the count always matches the
    // number of entries written.
    p->ReservedSmbusAddressCount = PCH_RESERVED_SMBUS_ADDRESSES;
    for (uint32_t k = 0; k < PCH_RESERVED_SMBUS_ADDRESSES; ++k) {
        p->ReservedSmbusAddress[k] = RESERVED_SMBUS_ADDRESSES_UPDATED[k];
    }
    p->OptionAC4 |= OPTION_AC4_BIT3.Mask();
    p->SataMode = s.SataMode;
}

static void UpdateSataPorts(const PchSettings& s, PchPolicy* p, const BoardRecord& board,
                            const PchPortCounts& ports) {
    // A board of type 4 has three SATA ports whatever the PCH has.
    const uint32_t count =
        board.BoardType == BOARD_TYPE_THREE_SATA_PORTS ? BOARD_TYPE_SATA_PORTS : ports.SataPorts;
    // Ports at or above the count keep the option words they were created with.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = p->SataPort[i].Options;
        // Only the exact value 1 in SataAllPortsBit0 enables every port. With any other value,
        // including the built-in 0, each port follows its own element.
        word = SATA_PORT_ENABLED.Put(word, s.SataAllPortsBit0 == 1 ? 1 : s.SataPortBit0[i]);
        word = SATA_PORT_BIT1.Put(word, s.SataPortBit1[i]);
        // The two-bit range is cleared before bit 4 is set from its setting, which leaves bit 3 at
        // 0. In the reverse order the clear would wipe out bit 4.
        word = SATA_PORT_BITS3_TO_4.Put(word, 0);
        word = SATA_PORT_BIT4.Put(word, s.SataPortBit4[i]);
        word = SATA_PORT_BIT6.Put(word, s.SataPortBit6[i]);
        word = SATA_PORT_BIT7.Put(word, s.SataPortBit7[i]);
        word = SATA_PORT_BITS8_TO_11.Put(word, s.SataPortBits8To11[i]);
        word = SATA_PORT_BITS12_TO_21.Put(word, s.SataPortBits12To21[i]);
        word = SATA_PORT_BIT5.Put(word, s.SataPortBit5[i]);
        p->SataPort[i].Options = word;
    }
    // This pass tests bit 1 as stored in the record, so it must follow the loop above. Its limit
    // of three matches the three elements of SataPortBit2. A port with bit 1 clear keeps its old
    // bit 2, which is the case for ports filled from the built-in settings.
    if (board.PlatformFlavor == PLATFORM_FLAVOR_SATA_BIT2) {
        for (uint32_t i = 0; i < SATA_PORTS_WITH_BIT2; ++i) {
            if (SATA_PORT_BIT1.Get(p->SataPort[i].Options) != 0) {
                p->SataPort[i].Options =
                    SATA_PORT_BIT2.Put(p->SataPort[i].Options, s.SataPortBit2[i]);
            }
        }
    }
}

// Gathers the one-bit settings into two arrays so that a loop can place them. Bits 7 to 8 form one
// range and are written separately between the two runs.
static void UpdateSataFeatures(const PchSettings& s, PchPolicy* p) {
    const uint8_t bits1To6[] = {s.SataFeatureBit1, s.SataFeatureBit2, s.SataFeatureBit3,
                                s.SataFeatureBit4, s.SataFeatureBit5, s.SataFeatureBit6};
    const uint8_t bits9To12[] = {s.SataFeatureBit9, s.SataFeatureBit10, s.SataFeatureBit11,
                                 s.SataFeatureBit12};
    uint32_t word = SATA_FEATURE_BIT0.Put(p->SataFeatures, s.SataFeatureBit0);
    // The elements are bytes, so sizeof is also the element count. Index 0 goes to bit 1; index 2,
    // SataFeatureBit3, goes to bit 3.
    for (uint8_t i = 0; i < sizeof bits1To6; ++i) {
        word = Bit(static_cast<uint8_t>(1 + i)).Put(word, bits1To6[i]);
    }
    // Index 0 goes to bit 9 and index 3 to bit 12.
    for (uint8_t i = 0; i < sizeof bits9To12; ++i) {
        word = Bit(static_cast<uint8_t>(9 + i)).Put(word, bits9To12[i]);
    }
    p->SataFeatures = SATA_FEATURE_BITS7_TO_8.Put(word, s.SataFeatureBits7To8);
    p->SataControllerOptions =
        SATA_CONTROLLER_BIT2.Put(p->SataControllerOptions, s.SataControllerBit2);
    for (uint32_t k = 0; k < PCH_SATA_REMAP_ENTRIES; ++k) {
        uint32_t entry = p->SataRemap[k].Options;
        // Remapping needs both the SATA controller bit and mode 1. Otherwise only the enable bit
        // of each entry is cleared and bits 1 to 5 keep their value. The built-in mode is 0, so by
        // default every entry ends up disabled.
        if (s.SataControllerBit0 == 1 && s.SataMode == SATA_MODE_REMAPPED) {
            entry = SATA_REMAP_ENABLED.Put(entry, s.SataRemapBit0[k]);
            entry = SATA_REMAP_BITS1_TO_5.Put(entry, s.SataRemapBits1To5[k]);
        } else {
            entry = SATA_REMAP_ENABLED.Put(entry, 0);
        }
        p->SataRemap[k].Options = entry;
    }
}

static void UpdatePcieController(const PchSettings& s, PchPolicy* p) {
    // ReadPciePowerManagement runs next and writes this same bit on every path, so the value that
    // remains is the one chosen there.
    p->PciePowerManagement =
        PCIE_POWER_MANAGEMENT_ENABLED.Put(p->PciePowerManagement, s.PciePowerManagementDefault);
    uint32_t word = p->PcieControllerOptions;
    word = PCIE_CONTROLLER_BIT6.Put(word, s.PcieBit6);
    word = PCIE_CONTROLLER_BIT7.Put(word, s.PcieBit7);
    word = PCIE_CONTROLLER_BIT9.Put(word, s.PcieBit9);
    p->PcieControllerOptions = PCIE_CONTROLLER_BIT10.Put(word, s.PcieBit10);
}

// "PciePwrMgmt" = 0 turns link power management off; a missing or unreadable variable, or any
// other value, leaves it on. Returns the read's status and the link mode through `mode`.
[[nodiscard]] static StatusCode ReadPciePowerManagement(PchPolicy* p, uint8_t* mode) {
    // The initial 0 would mean "off", which is why the value counts only together with a
    // successful status. A failed read therefore cannot turn power management off.
    uint8_t value = 0;
    const ReadOnlyVariable2Ppi* variables = LocateReadOnlyVariablePpi();
    const StatusCode status =
        variables == nullptr
            ? STATUS_NOT_FOUND
            : ReadVariableCleared(variables, PCIE_POWER_MANAGEMENT_VARIABLE,
                                  &BOARD_SETUP_VARIABLE_GUID, sizeof value, &value);
    const bool off = status == STATUS_SUCCESS && value == 0;
    p->PciePowerManagement = PCIE_POWER_MANAGEMENT_ENABLED.Put(p->PciePowerManagement, off ? 0 : 1);
    *mode = off ? LINK_POWER_MANAGEMENT_OFF : LINK_POWER_MANAGEMENT_ON;
    // The caller keeps this status as the result of the whole update, so an absent variable is
    // reported even though the record has been filled with the "on" choice.
    return status;
}

// Fills each root port the PCH series has. Clock-request fields are not touched here; the two
// functions that run afterwards set them in the same option words.
static void UpdateRootPorts(const PchSettings& s, PchPolicy* p, const PchPortCounts& ports,
                            uint8_t linkMode) {
    // One pointer per option bit, each to a per-port array: entry 0 serves bit 18 and entry 6
    // serves bit 24. A new entry must keep this order, as the target bit is computed from the
    // index.
    const uint8_t* bits18To24[] = {s.RootPortBit18, s.RootPortBit19, s.RootPortBit20,
                                   s.RootPortBit21, s.RootPortBit22, s.RootPortBit23,
                                   s.RootPortBit24};
    for (uint8_t i = 0; i < ports.RootPorts; ++i) {
        PchRootPortConfig& port = p->RootPort[i];
        port.PortIndex = i;
        // The option word is built up in a local and stored once at the end of the port's
        // settings, so bits that no step names carry over from the created record.
        uint32_t word = ROOT_PORT_ENABLED.Put(port.Options, s.RootPortBit0[i]);
        word = ROOT_PORT_BIT16.Put(word, 0);
        // One mode, derived from the variable, is given to every port; there is no per-port
        // setting for it.
        port.LinkPowerManagementMode = linkMode;
        port.Byte11 = s.RootPortByte11[i];
        port.Byte04 = s.RootPortByte04[i];
        port.Byte05 = s.RootPortByte05[i];
        word = ROOT_PORT_BIT5.Put(word, s.RootPortBit5[i]);
        word = ROOT_PORT_BIT2.Put(word, s.RootPortBit2[i]);
        word = ROOT_PORT_BIT1.Put(word, s.RootPortBit1[i]);
        word = ROOT_PORT_BIT17.Put(word, s.RootPortBit17[i]);
        for (uint8_t bit = 0; bit < sizeof bits18To24 / sizeof bits18To24[0]; ++bit) {
            word = Bit(static_cast<uint8_t>(18 + bit)).Put(word, bits18To24[bit][i]);
        }
        port.Options = ROOT_PORT_BIT4.Put(word, s.RootPortBit4[i]);
        port.Options2 =
            ROOT_PORT_OPTIONS2_BITS21_TO_24.Put(port.Options2, s.RootPortWord2Bits21To24[i]);
        // Starts again from the stored word, so the range written just before is kept.
        port.Options2 =
            ROOT_PORT_OPTIONS2_BITS25_TO_28.Put(port.Options2, s.RootPortWord2Bits25To28[i]);
    }
    for (uint8_t i = 0; i < ports.RootPorts; ++i) {
        p->RootPortLaneParams[i].ParamA = s.RootPortLaneParamA[i];
        p->RootPortLaneParams[i].ParamB = s.RootPortLaneParamB[i];
    }
    // This list has its own length and is not indexed by port. With the built-in override of 0 the
    // created list stays, and LaneParamListA and LaneParamListB have no effect.
    if (s.LaneParamListOverride != 0) {
        for (uint32_t k = 0; k < PCH_LANE_PARAM_LIST_ENTRIES; ++k) {
            p->LaneParamList[k].ParamA = s.LaneParamListA[k];
            p->LaneParamList[k].ParamB = s.LaneParamListB[k];
        }
    }
}

// Sets the present bit and the number together, so a port never gains a request without its
// number. It works on a copy of the word; the caller must store the result.
static uint32_t WithClockRequest(uint32_t options, uint8_t number) {
    options = ROOT_PORT_CLOCK_REQUEST_PRESENT.Put(options, 1);
    return ROOT_PORT_CLOCK_REQUEST_NUMBER.Put(options, number);
}

// The board's clock-request wiring. Its rows name ports by their block, whatever the PCH's
// root-port count (block 16 is written on the compact series too).
static void AssignBoardClockRequests(PchPolicy* p, uint16_t boardId) {
    // The first row that lists the board is applied and ends the search, so row order matters if a
    // board is listed twice. A board in no row leaves all clock-request fields as created.
    for (const BoardClockRequests& row : BOARD_CLOCK_REQUESTS) {
        if (!row.Boards.Contains(boardId)) {
            continue;
        }
        for (uint8_t r = 0; r < row.RouteCount; ++r) {
            PchRootPortConfig& port = p->RootPort[row.Routes[r].RootPort];
            port.Options = WithClockRequest(port.Options, row.Routes[r].Number);
        }
        // The sentinel means the row has no LAN request; the LAN word is then left alone rather
        // than cleared.
        if (row.LanNumber != LAN_CLOCK_REQUEST_NONE) {
            p->LanOptions = LAN_CLOCK_REQUEST_PRESENT.Put(p->LanOptions, 1);
            p->LanOptions = LAN_CLOCK_REQUEST_NUMBER.Put(p->LanOptions, row.LanNumber);
        }
        if (row.RootPort8Extra) {
            p->RootPort[ROOT_PORT8].Options =
                ROOT_PORT_BIT31.Put(p->RootPort[ROOT_PORT8].Options, 1);
            p->RootPort[ROOT_PORT8].Word08 = ROOT_PORT8_EXTRA_WORD08;
        }
        return;
    }
}

// Runs after the board table so that an explicit per-port setting wins over the board's wiring.
static void ApplyClockRequestSettings(const PchSettings& s, PchPolicy* p, uint32_t series,
                                      const PchPortCounts& ports) {
    for (uint8_t i = 0; i < ports.RootPorts; ++i) {
        PchRootPortConfig& port = p->RootPort[i];
        const uint8_t number = s.RootPortClockRequestNumber[i];
        // Mode 1 withdraws the request but leaves the number field unchanged. Mode 2 is applied
        // only if the number fits the series: 6 is ignored on the compact series and accepted on
        // the full one, 16 is ignored on both. An ignored number leaves the board's wiring in
        // place, and on a third series mode 2 would do nothing.
        if (s.RootPortClockRequestMode[i] == CLOCK_REQUEST_MODE_NONE) {
            port.Options = ROOT_PORT_CLOCK_REQUEST_PRESENT.Put(port.Options, 0);
        } else if (s.RootPortClockRequestMode[i] == CLOCK_REQUEST_MODE_NUMBERED &&
                   ((series == PCH_SERIES_COMPACT && number < CLOCK_REQUEST_LINES_COMPACT_SERIES) ||
                    (series == PCH_SERIES_FULL && number < CLOCK_REQUEST_LINES_FULL_SERIES))) {
            port.Options = WithClockRequest(port.Options, number);
        }
    }
    for (uint8_t i = 0; i < ports.RootPorts; ++i) {
        p->RootPort[i].Byte13 = s.RootPortByte13[i];
    }
    for (uint8_t i = 0; i < ports.RootPorts; ++i) {
        p->RootPort[i].Byte12 = s.RootPortByte12[i];
    }
}

// Bit i set for each non-zero byte i of a per-bit setting list.
template <uint32_t Bytes>
static uint32_t MaskOfSetBytes(const uint8_t (&bytes)[Bytes]) {
    // Shifting a 32-bit value by 32 or more is undefined, so 32 bytes is the limit. PchAB4Mask
    // uses it in full; its last byte lands in bit 31.
    static_assert(Bytes <= 32);
    uint32_t mask = 0;
    // For example, {0, 1, 0, 5} gives 0xA: bytes 1 and 3 are non-zero, and the size of the value
    // does not matter.
    for (uint32_t i = 0; i < Bytes; ++i) {
        if (bytes[i] != 0) {
            mask |= 1u << i;
        }
    }
    return mask;
}

static void UpdateOptionsAA8ToA98(const PchSettings& s, PchPolicy* p) {
    uint32_t word = p->OptionAA8;
    word = OPTION_AA8_BITS0_TO_1.Put(word, s.PchAA8Bits0To1);
    word = OPTION_AA8_BIT2.Put(word, s.PchAA8Bit2);
    word = OPTION_AA8_BIT17.Put(word, s.PchAA8Bit17);
    word = OPTION_AA8_BIT3.Put(word, s.PchAA8Bit3);
    word = OPTION_AA8_BITS4_TO_5.Put(word, s.PchAA8Bits4To5);
    word = OPTION_AA8_BIT6.Put(word, s.PchAA8Bit6);
    word = OPTION_AA8_BITS8_TO_11.Put(word, s.PchAA8Bits8To11);
    word = OPTION_AA8_BITS12_TO_15.Put(word, s.PchAA8Bits12To15);
    word = OPTION_AA8_BIT16.Put(word, s.PchAA8Bit16);
    p->OptionAA8 = OPTION_AA8_BIT18.Put(word, s.PchAA8Bit18);
    // The decision is taken from the word just stored. With bit 17 set, the low four bits of
    // OptionAAC are zeroed and the three AAC settings are ignored; otherwise those settings fill
    // the same four bits, giving 2 with the built-in values.
    if (OPTION_AA8_BIT17.Get(p->OptionAA8) != 0) {
        p->OptionAAC = OPTION_AAC_BITS0_TO_3.Put(p->OptionAAC, 0);
    } else {
        word = OPTION_AAC_BITS0_TO_1.Put(p->OptionAAC, s.PchAACBits0To1);
        word = OPTION_AAC_BIT2.Put(word, s.PchAACBit2);
        p->OptionAAC = OPTION_AAC_BIT3.Put(word, s.PchAACBit3);
    }
    // The masks are OR-ed in, so a setting can add bits to the created record but cannot remove
    // any. The nine bytes of PchAB0Mask reach bits 0 to 8.
    p->MaskAB0 |= MaskOfSetBytes(s.PchAB0Mask);
    p->MaskAB4 |= MaskOfSetBytes(s.PchAB4Mask);
    if (s.PchB4CExtra != 0) {
        p->OptionB4C |= OPTION_B4C_BITS3_TO_4.Mask();
    }
    // Needs option A and at least one of C and D. When this does not hold, only the B64 bit is
    // cleared; OptionB68 and OptionB6C keep what they had.
    if (s.SharedOptionA != 0 && (s.SharedOptionC != 0 || s.SharedOptionD != 0)) {
        p->OptionB64 = OPTION_B64_BIT0.Put(p->OptionB64, 1);
        p->OptionB68 |= OPTION_B68_BITS0_TO_2.Mask();
        p->OptionB6C = OPTION_B6C_BITS0_TO_2.Put(p->OptionB6C, OPTION_B6C_SHARED);
    } else {
        p->OptionB64 = OPTION_B64_BIT0.Put(p->OptionB64, 0);
    }
    // Apart from bit 24 these values are fixed. With the built-in setting of 1 the written ranges
    // add up to 0x011FF001, and the bits outside them are kept.
    word = OPTION_A98_BIT24.Put(p->OptionA98, s.PchA98Bit24);
    word = OPTION_A98_BIT0.Put(word, 1);
    word = OPTION_A98_BYTE1.Put(word, 0xF0);
    word = OPTION_A98_BITS16_TO_20.Put(word, 0x1F);
    p->OptionA98 = OPTION_A98_BITS21_TO_23.Put(word, 0);
}

static void UpdateSerialIo(const PchSettings& s, PchPolicy* p, uint32_t series) {
    for (uint32_t k = 0; k < PCH_SERIAL_IO_CONTROLLERS; ++k) {
        // The check keeps the table index in range; a setting of 3 or more leaves the controller's
        // created mode. A setting of 1 gives mode 2.
        if (s.SerialIoSetting[k] < sizeof SERIAL_IO_MODE_BY_SETTING) {
            p->SerialIoMode[k] = SERIAL_IO_MODE_BY_SETTING[s.SerialIoSetting[k]];
        }
    }
    p->OptionBD3 = s.PchBD3;
    p->OptionCFC = s.PchCFC;
    // Using sizeof as the element count holds only while the option array consists of bytes; the
    // same goes for OptionBDC below.
    for (uint32_t k = 0; k < sizeof p->OptionBD4; ++k) {
        p->OptionBD4[k] = s.PchBD4[k];
    }
    p->OptionBDA = s.PchBDA;
    p->OptionBDB = 0;
    for (uint32_t k = 0; k < sizeof p->OptionBDC; ++k) {
        p->OptionBDC[k] = s.PchBDC[k];
    }
    // Comes after the mapping loop so that entries 4 and 5 end at 0 on the full series whatever
    // their settings ask for.
    if (series == PCH_SERIES_FULL) {
        p->SerialIoMode[4] = 0;
        p->SerialIoMode[5] = 0;
    }
    // A debug controller beyond the serial-I/O table would land in the bytes after it: such a
    // setting is ignored.
    const uint32_t n = s.SerialDebugController;
    // Zero means no debug controller. Setting 1 selects entry 8 and is stored as controller number
    // 0; setting 2 selects entry 9 and is stored as 1. This follows the mapping loop so that the
    // debug mode replaces the mode chosen there.
    if (n != 0 && SERIAL_IO_DEBUG_FIRST + n < PCH_SERIAL_IO_CONTROLLERS) {
        p->SerialIoMode[SERIAL_IO_DEBUG_FIRST + n] = SERIAL_IO_MODE_DEBUG;
        p->SerialDebugPort = SERIAL_DEBUG_CONTROLLER.Put(p->SerialDebugPort, (n - 1) & 3);
        p->SerialDebugPort = SERIAL_DEBUG_ENABLED.Put(p->SerialDebugPort, 1);
    }
}

static void UpdateOptionsB80ToD10(const PchSettings& s, PchPolicy* p) {
    p->ValueB80 = s.PchB80;
    uint32_t word = OPTION_B7C_BIT1.Put(p->OptionB7C, s.PchB7CBit1);
    word = OPTION_B7C_BIT4.Put(word, s.PchB7CBit4);
    word = OPTION_B7C_BIT5.Put(word, s.PchB7CBit5);
    p->OptionB7C = OPTION_B7C_BIT6.Put(word, s.PchB7CBit6);
    // The range is cleared before bit 2 is set, so bits 3 to 5 end at 0. Bit 0 of this word,
    // written earlier by UpdateControllers, is preserved.
    word = OPTION_B94_BITS2_TO_5.Put(p->OptionB94, 0);
    word = OPTION_B94_BIT2.Put(word, s.PchB94Bit2);
    word = OPTION_B94_BIT7.Put(word, s.PchB94Bit7);
    p->OptionB94 = OPTION_B94_BIT6.Put(word, s.PchB94Bit6);
    p->OptionB78 |= OPTION_B78_BITS0_TO_2.Mask();
    p->OptionB94 = OPTION_B94_BIT9.Put(p->OptionB94, s.PchB94Bit9);
    p->OptionB99 = s.PchB99;
    p->DefaultSubsystemIds = PCH_DEFAULT_SUBSYSTEM_IDS;
    p->OptionB50 = OPTION_B50_BITS0_TO_2.Put(p->OptionB50, OPTION_B50_UPDATED);

    // The ranges do not overlap, so the order of these calls is free. With the built-in settings
    // only bits 30 and 31 are set, which makes 0xC0000000.
    word = OPTION_B54_BIT30.Put(p->OptionB54, s.PchB54Bit30);
    word = OPTION_B54_BIT31.Put(word, s.PchB54Bit31);
    word = OPTION_B54_BIT29.Put(word, s.PchB54Bit29);
    word = OPTION_B54_BIT28.Put(word, s.PchB54Bit28);
    word = OPTION_B54_BIT27.Put(word, s.PchB54Bit27);
    word = OPTION_B54_BITS18_TO_26.Put(word, s.PchB54Bits18To26);
    word = OPTION_B54_BITS9_TO_17.Put(word, s.PchB54Bits9To17);
    p->OptionB54 = OPTION_B54_BITS0_TO_8.Put(word, s.PchB54Bits0To8);

    word = OPTION_B5C_BIT1.Put(p->OptionB5C, s.PchB5CBit1);
    word = OPTION_B5C_BITS14_TO_15.Put(word, s.PchB5CBits14To15);
    word = OPTION_B5C_BITS12_TO_13.Put(word, s.PchB5CBits12To13);
    word = OPTION_B5C_BITS10_TO_11.Put(word, s.PchB5CBits10To11);
    word = OPTION_B5C_BITS8_TO_9.Put(word, s.PchB5CBits8To9);
    p->OptionB5C = OPTION_B5C_BIT0.Put(word, s.PchB5CBit0);

    // The built-in settings make 0x403939 here: the two-bit values 1, 2, 3, 0 give 0x39 in each of
    // the two low bytes, and bit 22 gives 0x400000.
    word = OPTION_B60_BIT22.Put(p->OptionB60, s.PchB60Bit22);
    word = OPTION_B60_BIT21.Put(word, s.PchB60Bit21);
    word = OPTION_B60_BITS19_TO_20.Put(word, s.PchB60Bits19To20);
    word = OPTION_B60_BITS14_TO_15.Put(word, s.PchB60Bits14To15);
    word = OPTION_B60_BITS12_TO_13.Put(word, s.PchB60Bits12To13);
    word = OPTION_B60_BITS10_TO_11.Put(word, s.PchB60Bits10To11);
    word = OPTION_B60_BITS8_TO_9.Put(word, s.PchB60Bits8To9);
    word = OPTION_B60_BIT18.Put(word, s.PchB60Bit18);
    word = OPTION_B60_BITS16_TO_17.Put(word, s.PchB60Bits16To17);
    word = OPTION_B60_BITS6_TO_7.Put(word, s.PchB60Bits6To7);
    word = OPTION_B60_BITS4_TO_5.Put(word, s.PchB60Bits4To5);
    word = OPTION_B60_BITS2_TO_3.Put(word, s.PchB60Bits2To3);
    p->OptionB60 = OPTION_B60_BITS0_TO_1.Put(word, s.PchB60Bits0To1);

    p->OptionBB8 |= 1;
    p->ValueBC0 = 0;
    // Any non-zero flag is stored as exactly 1.
    p->ValueBBC = s.PchBBCFlag != 0 ? 1 : 0;
    p->OptionD10 = OPTION_D10_BIT0.Put(p->OptionD10, s.PchD10Bit0);
}

static void UpdateUsb(const PchSettings& s, PchPolicy* p, const BoardRecord& board,
                      const PchPortCounts& ports) {
    p->UsbControllerOptions = USB_CONTROLLER_BIT0.Put(p->UsbControllerOptions, s.UsbControllerBit0);
    p->UsbControllerOptions = USB_CONTROLLER_BIT1.Put(p->UsbControllerOptions, s.UsbControllerBit1);
    for (uint8_t i = 0; i < ports.Usb2Ports; ++i) {
        // Here the setting must equal 1, unlike the settings passed straight to Put: a value of 3
        // disables the port although its low bit is set. UsbA74Enable is treated the same way.
        p->Usb2Port[i].Options =
            USB_PORT_ENABLED.Put(p->Usb2Port[i].Options, s.Usb2PortEnable[i] == 1 ? 1 : 0);
    }
    for (uint8_t i = 0; i < ports.Usb3Ports; ++i) {
        p->Usb3Port[i].Options =
            USB_PORT_ENABLED.Put(p->Usb3Port[i].Options, s.Usb3PortEnable[i] == 1 ? 1 : 0);
    }
    p->UsbOptionA78 = USB_PORT_ENABLED.Put(p->UsbOptionA78, s.UsbA78Bit0);
    p->UsbOptionA7C = USB_PORT_ENABLED.Put(p->UsbOptionA7C, s.UsbA7CBit0);
    p->UsbOptionA74 = USB_PORT_ENABLED.Put(p->UsbOptionA74, s.UsbA74Enable == 1 ? 1 : 0);

    // SKU 2 sets the transmitter bytes of ports 0 to 9 only, while SKU 1 sets them for the whole
    // array. Any other SKU leaves them as created. Neither branch looks at the port count of the
    // PCH.
    if (board.BoardSku == BOARD_SKU_TRANSMITTER_A) {
        // Port 9's second byte is left as it was: consumers of the record see it that way.
        for (uint8_t i = 0; i < BOARD_SKU_A_PORTS; ++i) {
            PchUsb2PortConfig& port = p->Usb2Port[i];
            port.TransmitterA = BOARD_SKU_A_BYTES[0];
            if (i != BOARD_SKU_A_PORT_WITHOUT_B) {
                // Port 8 gets 5 on the two listed boards and the common value 0 on all others.
                port.TransmitterB =
                    i == BOARD_SKU_A_PORT8 && BOARD_SKU_A_PORT8_BOARDS.Contains(board.BoardId)
                        ? BOARD_SKU_A_PORT8_B
                        : BOARD_SKU_A_BYTES[1];
            }
            port.TransmitterC = BOARD_SKU_A_BYTES[2];
            port.TransmitterD = BOARD_SKU_A_BYTES[3];
        }
    } else if (board.BoardSku == BOARD_SKU_TRANSMITTER_B) {
        for (PchUsb2PortConfig& port : p->Usb2Port) {
            port.TransmitterA = BOARD_SKU_B_BYTES[0];
            port.TransmitterB = BOARD_SKU_B_BYTES[1];
            port.TransmitterC = BOARD_SKU_B_BYTES[2];
            port.TransmitterD = BOARD_SKU_B_BYTES[3];
        }
    }

    // The first matching row is used and the search stops. USB2 pins are overwritten without
    // exception for the ports the row covers, whereas a USB3 entry may hold OVER_CURRENT_KEEP to
    // preserve the created pin.
    for (const BoardOverCurrentPins& row : BOARD_OVER_CURRENT_PINS) {
        if (!row.Boards.Contains(board.BoardId)) {
            continue;
        }
        for (uint32_t i = 0; i < BOARD_USB2_OVER_CURRENT_PORTS; ++i) {
            p->Usb2Port[i].OverCurrentPin = row.Usb2[i];
        }
        for (uint32_t i = 0; i < PCH_MAX_USB3_PORTS; ++i) {
            if (row.Usb3[i] != OVER_CURRENT_KEEP) {
                p->Usb3Port[i].OverCurrentPin = row.Usb3[i];
            }
        }
        break;
    }
}

static void UpdateOptionsD0CToD1C(const PchSettings& s, PchPolicy* p, uint32_t series) {
    p->OptionD58 = OPTION_D58_BITS0_TO_6.Put(p->OptionD58, 0);
    p->OptionD5C = OPTION_D5C_BITS0_TO_26.Put(p->OptionD5C, 0);
    p->OptionD62 = 0;
    p->OptionD60 = 0;
    // The setting is cut to two bits but the target range has six, so the upper four bits of the
    // range are always cleared.
    p->OptionD0C = OPTION_D0C_BITS0_TO_5.Put(p->OptionD0C, s.PchD0CBits0To1 & 3);
    p->OptionD66 = 0;

    uint32_t word = OPTION_D14_BITS0_TO_1.Put(p->OptionD14, s.PchD14Bits0To1);
    word = OPTION_D14_BITS22_TO_24.Put(word, s.PchD14Select != 0 ? 2 : 0);
    word = OPTION_D14_BIT2.Put(word, s.PchD14Bit2);
    // Both conditions are read back from the word being built. The built-in settings meet them, so
    // bit 3 is set and the written ranges make 0x80000D. When they are not met, bits 3 and 19 to
    // 21 keep their created values.
    if (OPTION_D14_BITS0_TO_1.Get(word) == 1 && OPTION_D14_BIT2.Get(word) != 0) {
        word = OPTION_D14_BITS19_TO_21.Put(word, s.PchD14Bits19To21);
        word = OPTION_D14_BIT3.Put(word, 1);
    }
    p->OptionD14 = word;

    // Element i of the setting goes to bit i. The withdrawals below must follow this loop, which
    // would otherwise set the bits again, and need the final modes from UpdateSerialIo. A debug
    // controller counts as in use: setting 2 makes entry 9 non-zero, which clears bit 3 on the
    // full series.
    word = p->PinAssignment;
    for (uint8_t i = 0; i < sizeof s.PinAssignment; ++i) {
        word = Bit(i).Put(word, s.PinAssignment[i]);
    }
    // Pins a serial-I/O controller in use takes over. Both series-1 conditions of bits 2 and 3
    // are read as one: the compact series names only bit 6.
    if (series == PCH_SERIES_FULL && p->SerialIoMode[2] != 0) {
        word = Bit(2).Put(word, 0);
    }
    if (series == PCH_SERIES_FULL && p->SerialIoMode[9] != 0) {
        word = Bit(3).Put(word, 0);
    }
    if ((series == PCH_SERIES_COMPACT && p->SerialIoMode[5] != 0) ||
        (series == PCH_SERIES_FULL && p->SerialIoMode[3] != 0)) {
        word = Bit(6).Put(word, 0);
    }
    p->PinAssignment = word;

    p->TraceMode = TRACE_MODE.Put(p->TraceMode, s.TraceMode);
    // An index of 8 or more is outside the table and leaves the created size. The built-in index 1
    // gives 1 MiB for each region.
    if (s.TraceRegion0Size < sizeof TRACE_REGION_SIZES / sizeof TRACE_REGION_SIZES[0]) {
        p->TraceRegion0Size = TRACE_REGION_SIZES[s.TraceRegion0Size];
    }
    if (s.TraceRegion1Size < sizeof TRACE_REGION_SIZES / sizeof TRACE_REGION_SIZES[0]) {
        p->TraceRegion1Size = TRACE_REGION_SIZES[s.TraceRegion1Size];
    }
}

// The other module's tuning. Its PPI missing: false, and the update ends with 0x80000007.
static bool RunExternalTuning(PchPolicy* p, StatusCode* status) {
    // These words are prepared before the PPI is looked up, so they change even when the lookup
    // fails.
    for (PchExternalTuningWord& word : p->ExternalTuning) {
        word.Options = EXTERNAL_TUNING_BIT0.Put(word.Options, 1);
        word.Options = EXTERNAL_TUNING_BIT1.Put(word.Options, 0);
    }
    void* located = nullptr;
    if (StatusIsError(PeiLocatePpi(&EXTERNAL_TUNING_PPI_GUID, &located)) || located == nullptr) {
        *status = STATUS_DEVICE_ERROR;
        return false;
    }
    const auto* tuning = static_cast<const ExternalTuningPpi*>(located);
    uint32_t first = 0;
    uint32_t second = 0;
    *status = tuning->Tune(tuning, EXTERNAL_TUNING_REQUEST, &first, &second);
    // True means only that the PPI was called. An error from Tune does not stop the update, but
    // its status replaces the one from the variable read.
    return true;
}

// Both pointers must be valid, as they are used without a check. Taking the settings as an
// argument lets a caller run the same sequence with a changed copy of the built-in values.
StatusCode UpdatePchPolicyFrom(const PchSettings* settings, PchPolicy* p) {
    const PchSettings& s = *settings;
    const BoardRecord board = ReadBoardRecord();
    const uint32_t series = GetPchSeries();
    const PchPortCounts ports = GetPchPortCounts(series);

    p->HeaderOption = s.PchHeaderOption;
    p->OptionD54 = OPTION_D54_BIT0.Put(p->OptionD54, s.PchD54Bit0);
    UpdateLan(s, p, series);
    UpdateControllers(s, p);
    UpdateSataPorts(s, p, board, ports);
    UpdateSataFeatures(s, p);
    UpdatePcieController(s, p);
    uint8_t linkMode = LINK_POWER_MANAGEMENT_ON;
    // A failure is remembered but does not end the update; every later step still runs, with link
    // power management on.
    StatusCode status = ReadPciePowerManagement(p, &linkMode);
    UpdateRootPorts(s, p, ports, linkMode);
    AssignBoardClockRequests(p, board.BoardId);
    ApplyClockRequestSettings(s, p, series, ports);
    UpdateOptionsAA8ToA98(s, p);
    UpdateSerialIo(s, p, series);
    UpdateOptionsB80ToD10(s, p);
    UpdateUsb(s, p, board, ports);
    UpdateOptionsD0CToD1C(s, p, series);
    // The early return skips the OptionAA0 bit and the HSIO lane tuning. Everything written so far
    // stays in the record; nothing is rolled back.
    if (s.PchExternalTuning == 1 && !RunExternalTuning(p, &status)) {
        return status;
    }
    p->OptionAA0 = OPTION_AA0_BIT0.Put(p->OptionAA0, s.PchAA0Bit0);
    // Runs last, on the record as all the earlier steps have left it, and does not affect the
    // returned status.
    ApplyHsioLaneTuning(board.BoardId, settings, p);
    return status;
}

// The built-in settings have external tuning off, so the status returned here is that of the
// "PciePwrMgmt" read.
StatusCode UpdatePchPolicy(PchPolicy* policy) {
    return UpdatePchPolicyFrom(&PlatformConfigDefaults.Pch, policy);
}
