// PchPolicy: the record through which the PCH initialisation module (outside this one) learns how
// to configure the PCH, published as PchPolicyPpi. Every offset, width and bit below is part of
// the contract with that module; bytes this module never writes stay zero from the allocation,
// and their meaning is the consumer's. Option words known to us only by their bits and values
// are named after their offset.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

// 0x1428 in hexadecimal. The last reserved run starts at 0x140C and is 28 bytes long, which ends
// exactly there; a field can only be added by shrinking a reserved run by the same number of
// bytes.
inline constexpr uint32_t PCH_POLICY_SIZE = 5160;
inline constexpr uint8_t PCH_POLICY_REVISION = 18;

// Sizes three arrays of the record: RootPort, RootPortLaneParams and PcieLaneTuning. Another count
// would move the fields behind each of them and break the consumer's offsets.
inline constexpr uint32_t PCH_MAX_ROOT_PORTS = 20;
// Sizes SataPort and also SataLaneTuning far behind it, so a port index valid for one is valid for
// the other.
inline constexpr uint32_t PCH_MAX_SATA_PORTS = 8;
inline constexpr uint32_t PCH_MAX_USB2_PORTS = 16;
// Smaller than the USB2 count, so a loop over the USB2 ports must not index Usb3Port without a
// bound of its own: index 10 would already land on UsbOptionA74.
inline constexpr uint32_t PCH_MAX_USB3_PORTS = 10;
inline constexpr uint32_t PCH_SATA_REMAP_ENTRIES = 3;
inline constexpr uint32_t PCH_LANE_PARAM_LIST_ENTRIES = 5;
inline constexpr uint32_t PCH_RESERVED_SMBUS_ADDRESSES = 4;
inline constexpr uint32_t PCH_SERIAL_IO_CONTROLLERS = 11;
inline constexpr uint32_t PCH_INTERRUPT_ROUTE_ENTRIES = 64;
inline constexpr uint32_t PCH_PIRQ_ROUTES = 8;
inline constexpr uint32_t PCH_EXTERNAL_TUNING_WORDS = 5;

// Configuration of one root port. The records lie 100 bytes apart from offset 0x18 of the policy,
// so array index 8 starts at 0x18 + 8 * 100 = 0x338. An index past 19 would reach
// RootPortLaneParams at 0x7E8.
struct [[gnu::packed]] PchRootPortConfig {
    uint32_t Options; // see ROOT_PORT_* fields
    uint8_t Byte04;
    uint8_t Byte05;
    uint8_t PortIndex;
    uint8_t Reserved07;
    uint32_t Word08; // 0x01050004 on the boards whose port 8 gets option bit 31
    uint8_t Reserved0C[4];
    uint8_t LinkPowerManagementMode;
    uint8_t Byte11;
    uint8_t Byte12;
    uint8_t Byte13;
    // Both halves have to be written together: a half of 0x1003, for example, makes the word
    // 0x10031003, which is the half times 0x10001.
    uint32_t LatencyPair; // two equal 16-bit halves
    uint16_t Word18;
    uint16_t Word1A;
    uint16_t Word1C;
    uint16_t Word1E;
    uint32_t Options2; // see ROOT_PORT_OPTIONS2_* fields
    uint8_t Reserved24[64];
};
static_assert(sizeof(PchRootPortConfig) == 100);
static_assert(offsetof(PchRootPortConfig, Options) == 0x00);
static_assert(offsetof(PchRootPortConfig, Byte04) == 0x04);
static_assert(offsetof(PchRootPortConfig, Byte05) == 0x05);
static_assert(offsetof(PchRootPortConfig, PortIndex) == 0x06);
static_assert(offsetof(PchRootPortConfig, Word08) == 0x08);
static_assert(offsetof(PchRootPortConfig, LinkPowerManagementMode) == 0x10);
static_assert(offsetof(PchRootPortConfig, Byte11) == 0x11);
static_assert(offsetof(PchRootPortConfig, Byte12) == 0x12);
static_assert(offsetof(PchRootPortConfig, Byte13) == 0x13);
static_assert(offsetof(PchRootPortConfig, LatencyPair) == 0x14);
static_assert(offsetof(PchRootPortConfig, Word18) == 0x18);
static_assert(offsetof(PchRootPortConfig, Word1A) == 0x1A);
static_assert(offsetof(PchRootPortConfig, Word1C) == 0x1C);
static_assert(offsetof(PchRootPortConfig, Word1E) == 0x1E);
static_assert(offsetof(PchRootPortConfig, Options2) == 0x20);

// LinkPowerManagementMode (+0x10): on unless "PciePwrMgmt" turns it off.
inline constexpr uint8_t LINK_POWER_MANAGEMENT_ON = 4;
// Equal to the zero the allocation leaves, so a port has link power management on only after the
// other value was written.
inline constexpr uint8_t LINK_POWER_MANAGEMENT_OFF = 0;

// Root-port option word (+0x00).
inline constexpr BitField ROOT_PORT_ENABLED = Bit(0);
inline constexpr BitField ROOT_PORT_BIT1 = Bit(1);
inline constexpr BitField ROOT_PORT_BIT2 = Bit(2);
inline constexpr BitField ROOT_PORT_BIT4 = Bit(4);
inline constexpr BitField ROOT_PORT_BIT5 = Bit(5);
inline constexpr BitField ROOT_PORT_CLOCK_REQUEST_PRESENT = Bit(11);
// Values 0 to 15, directly above the present bit: request 3 with its present bit is 0x3000 | 0x800
// = 0x3800. A 0 here reads as request 0, so only the present bit can say that there is none.
inline constexpr BitField ROOT_PORT_CLOCK_REQUEST_NUMBER{15, 12};
inline constexpr BitField ROOT_PORT_BIT16 = Bit(16);
inline constexpr BitField ROOT_PORT_BIT17 = Bit(17);
inline constexpr BitField ROOT_PORT_BITS18_TO_24{24, 18};
inline constexpr BitField ROOT_PORT_BIT25 = Bit(25);
inline constexpr BitField ROOT_PORT_BIT26 = Bit(26);
inline constexpr BitField ROOT_PORT_BIT31 = Bit(31);
// Root-port option word 2 (+0x20).
inline constexpr BitField ROOT_PORT_OPTIONS2_BITS21_TO_24{24, 21};
inline constexpr BitField ROOT_PORT_OPTIONS2_BITS25_TO_28{28, 25};
inline constexpr BitField ROOT_PORT_OPTIONS2_BIT30 = Bit(30);

// Shared by two arrays: RootPortLaneParams, 20 entries or 80 bytes from 0x7E8 to 0x838, and
// LaneParamList, 5 entries or 20 bytes from 0x13F8 to 0x140C. A change of its size moves the
// fields after both.
struct [[gnu::packed]] PchLaneParams {
    uint8_t ParamA;
    uint8_t ParamB;
    uint8_t Reserved[2];
};
static_assert(sizeof(PchLaneParams) == 4);
static_assert(offsetof(PchLaneParams, ParamA) == 0 && offsetof(PchLaneParams, ParamB) == 1);

// One SATA port. The entries lie 8 bytes apart from 0x858: index 7 is at 0x890 and SataFeatures
// follows at 0x898. The HSIO tuning of the ports is kept apart, in SataLaneTuning.
struct [[gnu::packed]] PchSataPortConfig {
    uint32_t Options; // see SATA_PORT_* fields
    uint32_t Word1;
};
static_assert(sizeof(PchSataPortConfig) == 8);
static_assert(offsetof(PchSataPortConfig, Options) == 0 && offsetof(PchSataPortConfig, Word1) == 4);

inline constexpr BitField SATA_PORT_ENABLED = Bit(0);
inline constexpr BitField SATA_PORT_BIT1 = Bit(1);
inline constexpr BitField SATA_PORT_BIT2 = Bit(2);
// Overlaps the single-bit field for bit 4 below: a 2 in this field sets that bit alone, and a 1
// clears it. When both are written, the later write decides bit 4.
inline constexpr BitField SATA_PORT_BITS3_TO_4{4, 3};
inline constexpr BitField SATA_PORT_BIT4 = Bit(4);
inline constexpr BitField SATA_PORT_BIT5 = Bit(5);
inline constexpr BitField SATA_PORT_BIT6 = Bit(6);
inline constexpr BitField SATA_PORT_BIT7 = Bit(7);
inline constexpr BitField SATA_PORT_BITS8_TO_11{11, 8};
inline constexpr BitField SATA_PORT_BITS12_TO_21{21, 12};

struct [[gnu::packed]] PchSataRemapEntry {
    uint32_t Options; // see SATA_REMAP_* fields
    uint8_t Reserved[8];
};
static_assert(sizeof(PchSataRemapEntry) == 12);

inline constexpr BitField SATA_REMAP_ENABLED = Bit(0);
// Values 0 to 31. Bits 6 and 7 stay unnamed between this field and the next: 5 here, 0x12 in the
// next and the enable bit give 0x120B.
inline constexpr BitField SATA_REMAP_BITS1_TO_5{5, 1};
inline constexpr BitField SATA_REMAP_BITS8_TO_15{15, 8};

struct [[gnu::packed]] PchUsb2PortConfig {
    uint32_t Options;       // bit 0: the port is enabled
    uint8_t OverCurrentPin; // 0-7; PCH_USB_OVER_CURRENT_NONE: none
    uint8_t Reserved05[3];
    uint8_t TransmitterA;
    uint8_t TransmitterB;
    uint8_t TransmitterC;
    uint8_t TransmitterD;
    uint8_t Reserved0C[4];
};
static_assert(sizeof(PchUsb2PortConfig) == 16);
static_assert(offsetof(PchUsb2PortConfig, Options) == 0);
static_assert(offsetof(PchUsb2PortConfig, OverCurrentPin) == 4);
static_assert(offsetof(PchUsb2PortConfig, TransmitterA) == 8);
static_assert(offsetof(PchUsb2PortConfig, TransmitterB) == 9);
static_assert(offsetof(PchUsb2PortConfig, TransmitterC) == 10);
static_assert(offsetof(PchUsb2PortConfig, TransmitterD) == 11);

// Matches the USB2 entry in its size and in the offsets of Options and OverCurrentPin, but bytes 8
// to 11 are reserved here where the USB2 entry has its transmitter values.
struct [[gnu::packed]] PchUsb3PortConfig {
    uint32_t Options; // bit 0: the port is enabled
    uint8_t OverCurrentPin;
    uint8_t Reserved05[11];
};
static_assert(sizeof(PchUsb3PortConfig) == 16);
static_assert(offsetof(PchUsb3PortConfig, OverCurrentPin) == 4);

inline constexpr BitField USB_PORT_ENABLED = Bit(0);
// Pins are numbered from 0, so 0 cannot mean none: an entry left zero from the allocation names
// pin 0, and a port without a pin needs this 8 written.
inline constexpr uint8_t PCH_USB_OVER_CURRENT_NONE = 8;

// One interrupt assignment. The 64 entries of 4 bytes take 0x100 bytes, from 0xBF4 up to PirqRoute
// at 0xCF4. Pin counts from 1, so the 0 of an unfilled entry matches none of INTA to INTD.
struct [[gnu::packed]] PchInterruptRoute {
    uint8_t Device;
    uint8_t Function;
    uint8_t Pin; // 1 = INTA .. 4 = INTD
    uint8_t Irq;
};
static_assert(sizeof(PchInterruptRoute) == 4);

struct [[gnu::packed]] PchExternalTuningWord {
    uint32_t Options; // bit 0 set, bit 1 clear when the external tuning runs
    uint8_t Reserved[4];
};
static_assert(sizeof(PchExternalTuningWord) == 8);

inline constexpr BitField EXTERNAL_TUNING_BIT0 = Bit(0);
// Forms a pair with bit 0: the low bits 01 stand for a tuning that runs, which neither the 00 of a
// zeroed word nor 11 does.
inline constexpr BitField EXTERNAL_TUNING_BIT1 = Bit(1);

// Per-SATA-port HSIO tuning: each 6-bit value is taken only when its valid bit is set.
struct [[gnu::packed]] PchSataLaneTuning {
    // Holds two values with their valid bits, in bits 14 to 27. A value of 0 with its valid bit
    // set is still taken, so an untuned port has to be marked by a clear valid bit.
    uint32_t Word0; // SATA_TUNING_150_*, SATA_TUNING_A0_LOW_*
    uint32_t Word1; // SATA_TUNING_A0_HIGH_*
    uint8_t Reserved[36];
};
static_assert(sizeof(PchSataLaneTuning) == 44);
static_assert(offsetof(PchSataLaneTuning, Word0) == 0 && offsetof(PchSataLaneTuning, Word1) == 4);

inline constexpr BitField SATA_TUNING_150_VALID = Bit(14);
inline constexpr BitField SATA_TUNING_150_VALUE{20, 15};
inline constexpr BitField SATA_TUNING_A0_LOW_VALID = Bit(21);
inline constexpr BitField SATA_TUNING_A0_LOW_VALUE{27, 22};
// Belongs to Word1, so the positions start again at bit 0. Above A0_LOW, Word0 has just bits 28 to
// 31 left, too few for the seven bits of a valid bit and its value.
inline constexpr BitField SATA_TUNING_A0_HIGH_VALID = Bit(0);
inline constexpr BitField SATA_TUNING_A0_HIGH_VALUE{6, 1};

// Per-root-port HSIO tuning.
struct [[gnu::packed]] PchPcieLaneTuning {
    uint32_t Word0; // PCIE_TUNING_164_*
    uint8_t Reserved[60];
};
static_assert(sizeof(PchPcieLaneTuning) == 64);

inline constexpr BitField PCIE_TUNING_164_VALID = Bit(0);
// Six bits, whereas the CTLE peaking field of register 0x164 in the tuning table has five, so a
// value carried from there is at most 31. With the valid bit, 10 is stored as 0x15.
inline constexpr BitField PCIE_TUNING_164_VALUE{6, 1};

// The complete record, held in one block without pointers. It must stay packed: OptionD62 is a
// 32-bit field at an offset that is not a multiple of four, and natural alignment would push it
// and its successors away from the offsets the consumer reads.
struct [[gnu::packed]] PchPolicy {
    // Header.
    uint8_t Revision;
    uint8_t HeaderOption;
    uint16_t AcpiIoBase;
    uint8_t Reserved004[4];
    // Vendor id 0x1111 with subsystem id 0x2222, for example, is stored as 0x22221111.
    uint32_t DefaultSubsystemIds; // subsystem vendor id low, subsystem id high
    uint32_t GeneralOptions;      // bit 0 from a setting
    uint8_t Reserved010[8];
    // PCI Express.
    PchRootPortConfig RootPort[PCH_MAX_ROOT_PORTS];
    PchLaneParams RootPortLaneParams[PCH_MAX_ROOT_PORTS];
    uint32_t PcieControllerOptions; // see PCIE_CONTROLLER_* fields
    uint8_t Reserved83C[16];
    // SATA.
    uint32_t SataControllerOptions; // see SATA_CONTROLLER_* fields
    uint32_t SataMode;
    uint8_t Reserved854[4];
    PchSataPortConfig SataPort[PCH_MAX_SATA_PORTS];
    uint32_t SataFeatures; // see SATA_FEATURE_* fields
    PchSataRemapEntry SataRemap[PCH_SATA_REMAP_ENTRIES];
    uint8_t Reserved8C0[16];
    // USB.
    uint32_t UsbControllerOptions;
    PchUsb2PortConfig Usb2Port[PCH_MAX_USB2_PORTS];
    PchUsb3PortConfig Usb3Port[PCH_MAX_USB3_PORTS];
    uint32_t UsbOptionA74;
    uint32_t UsbOptionA78;
    uint32_t UsbOptionA7C;
    uint8_t ReservedA80[24];
    // Option words, LAN, SMBus, serial I/O, interrupt routing, trace memory.
    uint32_t OptionA98;
    uint8_t OptionA9C;
    uint8_t ReservedA9D[3];
    uint32_t OptionAA0;
    uint32_t HpetBase;
    uint32_t OptionAA8;
    uint32_t OptionAAC;
    uint32_t MaskAB0; // 9 bits
    uint32_t MaskAB4;
    uint16_t ValueAB8;
    uint8_t ReservedABA[2];
    uint32_t LanOptions; // see LAN_* fields
    uint8_t ReservedAC0[4];
    uint32_t OptionAC4;
    uint16_t SmbusIoBase;
    uint8_t ReservedACA;
    // At most 4: the address array has that many bytes, and a larger count would lead a reader
    // into the reserved run at 0xAD0.
    uint8_t ReservedSmbusAddressCount;
    uint8_t ReservedSmbusAddress[PCH_RESERVED_SMBUS_ADDRESSES];
    uint8_t ReservedAD0[124];
    uint32_t OptionB4C;
    uint32_t OptionB50;
    uint32_t OptionB54;
    uint8_t ReservedB58[4];
    uint32_t OptionB5C;
    uint32_t OptionB60;
    uint32_t OptionB64;
    uint32_t OptionB68;
    uint32_t OptionB6C;
    uint8_t ReservedB70[8];
    uint32_t OptionB78;
    uint32_t OptionB7C;
    uint32_t ValueB80;
    uint32_t ValueB84;
    uint32_t ValueB88;
    uint32_t ValueB8C;
    uint32_t ValueB90;
    uint32_t OptionB94;
    uint8_t ReservedB98;
    uint8_t OptionB99;
    uint8_t ReservedB9A[2];
    uint32_t PciePowerManagement; // bit 0
    uint8_t ReservedBA0[24];
    uint32_t OptionBB8;
    uint32_t ValueBBC;
    uint32_t ValueBC0;
    uint8_t ReservedBC4[4];
    uint8_t SerialIoMode[PCH_SERIAL_IO_CONTROLLERS];
    uint8_t OptionBD3;
    uint8_t OptionBD4[6];
    uint8_t OptionBDA;
    uint8_t OptionBDB;
    uint8_t OptionBDC[3];
    uint8_t ReservedBDF;
    uint32_t SerialDebugPort; // see SERIAL_DEBUG_* fields
    uint8_t ReservedBE4[12];
    // Has to be 64 or less, the number of entries in InterruptRoute; past that, a reader would
    // take the PIRQ bytes at 0xCF4 for routes. A 0 left from the allocation announces no routes,
    // so filling entries is not enough.
    uint8_t InterruptRouteCount;
    uint8_t ReservedBF1[3];
    PchInterruptRoute InterruptRoute[PCH_INTERRUPT_ROUTE_ENTRIES];
    uint8_t PirqRoute[PCH_PIRQ_ROUTES];
    uint8_t OptionCFC;
    uint8_t OptionCFD;
    uint8_t OptionCFE;
    uint8_t ReservedCFF;
    uint32_t TraceMode; // bits 0-1
    uint32_t TraceRegion0Size;
    uint32_t TraceRegion1Size;
    uint32_t OptionD0C;
    uint32_t OptionD10;
    uint32_t OptionD14;
    uint8_t ReservedD18[4];
    uint32_t PinAssignment; // bits 0-15
    PchExternalTuningWord ExternalTuning[PCH_EXTERNAL_TUNING_WORDS];
    uint8_t ReservedD48[8];
    uint32_t OptionD50;
    uint32_t OptionD54;
    uint32_t OptionD58;
    uint32_t OptionD5C;
    // Eight option bytes at 0xD60, written as a 16-bit, a 32-bit and a 16-bit value.
    uint16_t OptionD60;
    // Lies at 0xD62, two bytes off a 4-byte boundary. Access it through the struct: a plain
    // uint32_t pointer to it would be misaligned.
    uint32_t OptionD62;
    uint16_t OptionD66;
    uint8_t ReservedD68[4];
    // HSIO lane tuning.
    PchSataLaneTuning SataLaneTuning[PCH_MAX_SATA_PORTS];
    uint8_t ReservedECC[32];
    PchPcieLaneTuning PcieLaneTuning[PCH_MAX_ROOT_PORTS];
    uint8_t Reserved13EC[12];
    PchLaneParams LaneParamList[PCH_LANE_PARAM_LIST_ENTRIES];
    uint8_t Reserved140C[28];
};
// Checks the total; the offset checks that follow show where a layout change went wrong. Reserved
// runs have no check of their own, but a wrong length shows at the next checked field, or here for
// the last run.
static_assert(sizeof(PchPolicy) == PCH_POLICY_SIZE);
static_assert(offsetof(PchPolicy, Revision) == 0x000);
static_assert(offsetof(PchPolicy, HeaderOption) == 0x001);
static_assert(offsetof(PchPolicy, AcpiIoBase) == 0x002);
static_assert(offsetof(PchPolicy, DefaultSubsystemIds) == 0x008);
static_assert(offsetof(PchPolicy, GeneralOptions) == 0x00C);
static_assert(offsetof(PchPolicy, RootPort) == 0x018);
static_assert(offsetof(PchPolicy, RootPortLaneParams) == 0x7E8);
static_assert(offsetof(PchPolicy, PcieControllerOptions) == 0x838);
static_assert(offsetof(PchPolicy, SataControllerOptions) == 0x84C);
static_assert(offsetof(PchPolicy, SataMode) == 0x850);
static_assert(offsetof(PchPolicy, SataPort) == 0x858);
static_assert(offsetof(PchPolicy, SataFeatures) == 0x898);
static_assert(offsetof(PchPolicy, SataRemap) == 0x89C);
static_assert(offsetof(PchPolicy, UsbControllerOptions) == 0x8D0);
static_assert(offsetof(PchPolicy, Usb2Port) == 0x8D4);
static_assert(offsetof(PchPolicy, Usb3Port) == 0x9D4);
static_assert(offsetof(PchPolicy, UsbOptionA74) == 0xA74);
static_assert(offsetof(PchPolicy, UsbOptionA78) == 0xA78);
static_assert(offsetof(PchPolicy, UsbOptionA7C) == 0xA7C);
static_assert(offsetof(PchPolicy, OptionA98) == 0xA98);
static_assert(offsetof(PchPolicy, OptionA9C) == 0xA9C);
static_assert(offsetof(PchPolicy, OptionAA0) == 0xAA0);
static_assert(offsetof(PchPolicy, HpetBase) == 0xAA4);
static_assert(offsetof(PchPolicy, OptionAA8) == 0xAA8);
static_assert(offsetof(PchPolicy, OptionAAC) == 0xAAC);
static_assert(offsetof(PchPolicy, MaskAB0) == 0xAB0);
static_assert(offsetof(PchPolicy, MaskAB4) == 0xAB4);
static_assert(offsetof(PchPolicy, ValueAB8) == 0xAB8);
static_assert(offsetof(PchPolicy, LanOptions) == 0xABC);
static_assert(offsetof(PchPolicy, OptionAC4) == 0xAC4);
static_assert(offsetof(PchPolicy, SmbusIoBase) == 0xAC8);
static_assert(offsetof(PchPolicy, ReservedSmbusAddressCount) == 0xACB);
static_assert(offsetof(PchPolicy, ReservedSmbusAddress) == 0xACC);
static_assert(offsetof(PchPolicy, OptionB4C) == 0xB4C);
static_assert(offsetof(PchPolicy, OptionB50) == 0xB50);
static_assert(offsetof(PchPolicy, OptionB54) == 0xB54);
static_assert(offsetof(PchPolicy, OptionB5C) == 0xB5C);
static_assert(offsetof(PchPolicy, OptionB60) == 0xB60);
static_assert(offsetof(PchPolicy, OptionB64) == 0xB64);
static_assert(offsetof(PchPolicy, OptionB68) == 0xB68);
static_assert(offsetof(PchPolicy, OptionB6C) == 0xB6C);
static_assert(offsetof(PchPolicy, OptionB78) == 0xB78);
static_assert(offsetof(PchPolicy, OptionB7C) == 0xB7C);
static_assert(offsetof(PchPolicy, ValueB80) == 0xB80);
static_assert(offsetof(PchPolicy, ValueB84) == 0xB84);
static_assert(offsetof(PchPolicy, ValueB88) == 0xB88);
static_assert(offsetof(PchPolicy, ValueB8C) == 0xB8C);
static_assert(offsetof(PchPolicy, ValueB90) == 0xB90);
static_assert(offsetof(PchPolicy, OptionB94) == 0xB94);
static_assert(offsetof(PchPolicy, OptionB99) == 0xB99);
static_assert(offsetof(PchPolicy, PciePowerManagement) == 0xB9C);
static_assert(offsetof(PchPolicy, OptionBB8) == 0xBB8);
static_assert(offsetof(PchPolicy, ValueBBC) == 0xBBC);
static_assert(offsetof(PchPolicy, ValueBC0) == 0xBC0);
static_assert(offsetof(PchPolicy, SerialIoMode) == 0xBC8);
static_assert(offsetof(PchPolicy, OptionBD3) == 0xBD3);
static_assert(offsetof(PchPolicy, OptionBD4) == 0xBD4);
static_assert(offsetof(PchPolicy, OptionBDA) == 0xBDA);
static_assert(offsetof(PchPolicy, OptionBDB) == 0xBDB);
static_assert(offsetof(PchPolicy, OptionBDC) == 0xBDC);
static_assert(offsetof(PchPolicy, SerialDebugPort) == 0xBE0);
static_assert(offsetof(PchPolicy, InterruptRouteCount) == 0xBF0);
static_assert(offsetof(PchPolicy, InterruptRoute) == 0xBF4);
static_assert(offsetof(PchPolicy, PirqRoute) == 0xCF4);
static_assert(offsetof(PchPolicy, OptionCFC) == 0xCFC);
static_assert(offsetof(PchPolicy, OptionCFD) == 0xCFD);
static_assert(offsetof(PchPolicy, OptionCFE) == 0xCFE);
static_assert(offsetof(PchPolicy, TraceMode) == 0xD00);
static_assert(offsetof(PchPolicy, TraceRegion0Size) == 0xD04);
static_assert(offsetof(PchPolicy, TraceRegion1Size) == 0xD08);
static_assert(offsetof(PchPolicy, OptionD0C) == 0xD0C);
static_assert(offsetof(PchPolicy, OptionD10) == 0xD10);
static_assert(offsetof(PchPolicy, OptionD14) == 0xD14);
static_assert(offsetof(PchPolicy, PinAssignment) == 0xD1C);
static_assert(offsetof(PchPolicy, ExternalTuning) == 0xD20);
static_assert(offsetof(PchPolicy, OptionD50) == 0xD50);
static_assert(offsetof(PchPolicy, OptionD54) == 0xD54);
static_assert(offsetof(PchPolicy, OptionD58) == 0xD58);
static_assert(offsetof(PchPolicy, OptionD5C) == 0xD5C);
static_assert(offsetof(PchPolicy, OptionD60) == 0xD60);
static_assert(offsetof(PchPolicy, OptionD62) == 0xD62);
static_assert(offsetof(PchPolicy, OptionD66) == 0xD66);
static_assert(offsetof(PchPolicy, SataLaneTuning) == 0xD6C);
static_assert(offsetof(PchPolicy, PcieLaneTuning) == 0xEEC);
static_assert(offsetof(PchPolicy, LaneParamList) == 0x13F8);

// The fields of the words known by their bits.
inline constexpr BitField PCIE_CONTROLLER_BIT6 = Bit(6);
inline constexpr BitField PCIE_CONTROLLER_BIT7 = Bit(7);
inline constexpr BitField PCIE_CONTROLLER_BIT9 = Bit(9);
inline constexpr BitField PCIE_CONTROLLER_BIT10 = Bit(10);

inline constexpr BitField SATA_CONTROLLER_BIT0 = Bit(0);
inline constexpr BitField SATA_CONTROLLER_BIT2 = Bit(2);
inline constexpr BitField SATA_CONTROLLER_BIT3 = Bit(3);

inline constexpr BitField SATA_FEATURE_BIT0 = Bit(0);
// The four SATA_FEATURE fields fill bits 0 to 12 without a gap: 1 + 6 + 2 + 4 = 13 bits. This one
// holds 0 to 63 under the mask 0x7E.
inline constexpr BitField SATA_FEATURE_BITS1_TO_6{6, 1};
inline constexpr BitField SATA_FEATURE_BITS7_TO_8{8, 7};
inline constexpr BitField SATA_FEATURE_BITS9_TO_12{12, 9};

inline constexpr BitField LAN_ENABLED = Bit(0);
inline constexpr BitField LAN_BIT1 = Bit(1);
inline constexpr BitField LAN_BIT2 = Bit(2);
inline constexpr BitField LAN_CLOCK_REQUEST_PRESENT = Bit(7);
// The same pair as in a root port's option word, four bits lower: request 3 with its present bit
// is 0x300 | 0x80 = 0x380 here, against 0x3800 there.
inline constexpr BitField LAN_CLOCK_REQUEST_NUMBER{11, 8};

inline constexpr BitField SERIAL_DEBUG_CONTROLLER{1, 0};
// Needed beside the controller number because 0 is a number too: controller 2 enabled is 0x6,
// controller 0 enabled is 0x4.
inline constexpr BitField SERIAL_DEBUG_ENABLED = Bit(2);

inline constexpr BitField TRACE_MODE{1, 0};
inline constexpr BitField PIN_ASSIGNMENT{15, 0};

inline constexpr BitField OPTION_A98_BIT0 = Bit(0);
// On this little-endian platform bits 15-8 are the second byte in memory, so a write through the
// field and a byte write at 0xA99 have the same effect.
inline constexpr BitField OPTION_A98_BYTE1{15, 8}; // the byte at 0xA99
inline constexpr BitField OPTION_A98_BITS16_TO_20{20, 16};
inline constexpr BitField OPTION_A98_BITS21_TO_23{23, 21};
inline constexpr BitField OPTION_A98_BIT24 = Bit(24);

inline constexpr BitField OPTION_AA8_BITS0_TO_1{1, 0};
inline constexpr BitField OPTION_AA8_BIT2 = Bit(2);
inline constexpr BitField OPTION_AA8_BIT3 = Bit(3);
inline constexpr BitField OPTION_AA8_BITS4_TO_5{5, 4};
inline constexpr BitField OPTION_AA8_BIT6 = Bit(6);
inline constexpr BitField OPTION_AA8_BITS8_TO_11{11, 8};
inline constexpr BitField OPTION_AA8_BITS12_TO_15{15, 12};
inline constexpr BitField OPTION_AA8_BIT16 = Bit(16);
inline constexpr BitField OPTION_AA8_BIT17 = Bit(17);
inline constexpr BitField OPTION_AA8_BIT18 = Bit(18);

inline constexpr BitField OPTION_AAC_BITS0_TO_1{1, 0};
inline constexpr BitField OPTION_AAC_BIT2 = Bit(2);
inline constexpr BitField OPTION_AAC_BIT3 = Bit(3);
// Spans the three fields above in one: 0xF sets all four bits, and 0x9 gives 1 in bits 0-1, 0 in
// bit 2 and 1 in bit 3. Writing it after one of them replaces what that one stored.
inline constexpr BitField OPTION_AAC_BITS0_TO_3{3, 0};

inline constexpr BitField OPTION_AA0_BIT0 = Bit(0);

inline constexpr BitField OPTION_AC4_BIT0 = Bit(0);
inline constexpr BitField OPTION_AC4_BIT3 = Bit(3);

inline constexpr BitField OPTION_B4C_BITS3_TO_4{4, 3};
inline constexpr BitField OPTION_B50_BITS0_TO_2{2, 0};

// Three nine-bit values start at bits 0, 9 and 18 and five flags take bits 27 to 31, which uses
// the whole word. A value above 511 does not fit; a 1 in each of the three gives 0x40201.
inline constexpr BitField OPTION_B54_BITS0_TO_8{8, 0};
inline constexpr BitField OPTION_B54_BITS9_TO_17{17, 9};
inline constexpr BitField OPTION_B54_BITS18_TO_26{26, 18};
inline constexpr BitField OPTION_B54_BIT27 = Bit(27);
inline constexpr BitField OPTION_B54_BIT28 = Bit(28);
inline constexpr BitField OPTION_B54_BIT29 = Bit(29);
inline constexpr BitField OPTION_B54_BIT30 = Bit(30);
inline constexpr BitField OPTION_B54_BIT31 = Bit(31);

inline constexpr BitField OPTION_B5C_BIT0 = Bit(0);
inline constexpr BitField OPTION_B5C_BIT1 = Bit(1);
inline constexpr BitField OPTION_B5C_BITS8_TO_9{9, 8};
inline constexpr BitField OPTION_B5C_BITS10_TO_11{11, 10};
inline constexpr BitField OPTION_B5C_BITS12_TO_13{13, 12};
inline constexpr BitField OPTION_B5C_BITS14_TO_15{15, 14};

inline constexpr BitField OPTION_B60_BITS0_TO_1{1, 0};
inline constexpr BitField OPTION_B60_BITS2_TO_3{3, 2};
inline constexpr BitField OPTION_B60_BITS4_TO_5{5, 4};
inline constexpr BitField OPTION_B60_BITS6_TO_7{7, 6};
inline constexpr BitField OPTION_B60_BITS8_TO_9{9, 8};
inline constexpr BitField OPTION_B60_BITS10_TO_11{11, 10};
inline constexpr BitField OPTION_B60_BITS12_TO_13{13, 12};
inline constexpr BitField OPTION_B60_BITS14_TO_15{15, 14};
inline constexpr BitField OPTION_B60_BITS16_TO_17{17, 16};
inline constexpr BitField OPTION_B60_BIT18 = Bit(18);
// The single bit 18 ends the run of nine two-bit fields that start on even bits, so this pair
// starts on an odd one. Its values 1, 2 and 3 are 0x80000, 0x100000 and 0x180000 in the word.
inline constexpr BitField OPTION_B60_BITS19_TO_20{20, 19};
inline constexpr BitField OPTION_B60_BIT21 = Bit(21);
inline constexpr BitField OPTION_B60_BIT22 = Bit(22);

inline constexpr BitField OPTION_B64_BIT0 = Bit(0);
inline constexpr BitField OPTION_B68_BITS0_TO_2{2, 0};
inline constexpr BitField OPTION_B6C_BITS0_TO_2{2, 0};
inline constexpr BitField OPTION_B78_BITS0_TO_2{2, 0};

inline constexpr BitField OPTION_B7C_BIT1 = Bit(1);
inline constexpr BitField OPTION_B7C_BIT4 = Bit(4);
inline constexpr BitField OPTION_B7C_BIT5 = Bit(5);
inline constexpr BitField OPTION_B7C_BIT6 = Bit(6);

inline constexpr BitField OPTION_B94_BIT0 = Bit(0);
inline constexpr BitField OPTION_B94_BIT2 = Bit(2);
// Includes bit 2, which also has a field of its own: a write here replaces it. A 1 sets just bit
// 2, and a 4 sets bit 4 and clears bit 2.
inline constexpr BitField OPTION_B94_BITS2_TO_5{5, 2};
inline constexpr BitField OPTION_B94_BIT6 = Bit(6);
inline constexpr BitField OPTION_B94_BIT7 = Bit(7);
inline constexpr BitField OPTION_B94_BIT9 = Bit(9);

inline constexpr BitField PCIE_POWER_MANAGEMENT_ENABLED = Bit(0);

inline constexpr BitField OPTION_D0C_BITS0_TO_5{5, 0};
inline constexpr BitField OPTION_D10_BIT0 = Bit(0);

inline constexpr BitField OPTION_D14_BITS0_TO_1{1, 0};
inline constexpr BitField OPTION_D14_BIT2 = Bit(2);
inline constexpr BitField OPTION_D14_BIT3 = Bit(3);
// Bits 4 to 18 have no field. This and the next are three-bit values side by side: 5 here is
// 0x00280000, 5 there is 0x01400000.
inline constexpr BitField OPTION_D14_BITS19_TO_21{21, 19};
inline constexpr BitField OPTION_D14_BITS22_TO_24{24, 22};

inline constexpr BitField OPTION_D54_BIT0 = Bit(0);
inline constexpr BitField OPTION_D58_BITS0_TO_6{6, 0};
// 27 bits, the mask 0x07FFFFFF; bits 27 to 31 are not part of the value.
inline constexpr BitField OPTION_D5C_BITS0_TO_26{26, 0};

inline constexpr BitField GENERAL_OPTION_BIT0 = Bit(0);

inline constexpr BitField USB_CONTROLLER_BIT0 = Bit(0);
inline constexpr BitField USB_CONTROLLER_BIT1 = Bit(1);

// Only a pointer to it appears below, so the declaration is enough and users of this header do not
// need the settings' definition.
struct PchSettings;

// Allocates the zero-filled record and writes its defaults. A failed allocation returns
// STATUS_OUT_OF_RESOURCES and leaves `*policy` alone.
[[nodiscard]] StatusCode CreatePchPolicy(PchPolicy** policy);
// Overwrites fields from the built-in settings (PlatformConfigDefaults), PlatformInfo, the
// "PciePwrMgmt" variable and the LAN hardware, then runs the HSIO lane tuning.
[[nodiscard]] StatusCode UpdatePchPolicy(PchPolicy* policy);
// The same from the settings given.
[[nodiscard]] StatusCode UpdatePchPolicyFrom(const PchSettings* settings, PchPolicy* policy);
