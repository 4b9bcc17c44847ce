// The built-in configuration record compiled into the module: every setting the policies are
// filled from before variables and hardware have their say. Each member holds its built-in value
// as its default member initialiser, so `PchSettings{}` is the built-in PCH configuration and a
// test can change one setting of a copy. A one-bit setting is copied into its target bit as its
// low bit; per-port settings have one element per port.
#pragma once

#include "memory/MemorySettings.h"
#include "pi/PiTypes.h"

struct PchSettings {
    // Header, LAN, SATA controller and general bits.
    uint8_t PchHeaderOption = 0;
    uint8_t PchD54Bit0 = 1;
    uint8_t LanEnable = 1;
    uint8_t LanBit2 = 1;
    uint8_t SataControllerBit0 = 1;
    uint8_t PchB94Bit0 = 1;
    uint8_t PchGeneralBit0 = 1;
    uint8_t SataMode = 0;

    // SATA ports, one element per port.
    uint8_t SataAllPortsBit0 = 0;
    uint8_t SataPortBit0[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t SataPortBit1[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t SataPortBit2[3] = {1, 1, 1};
    uint8_t SataPortBit4[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t SataPortBit5[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t SataPortBit6[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t SataPortBit7[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t SataPortBits8To11[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    uint16_t SataPortBits12To21[8] = {0x271, 0x271, 0x271, 0x271, 0x271, 0x271, 0x271, 0x271};

    // SATA feature word and storage remapping.
    uint8_t SataFeatureBit0 = 0;
    uint8_t SataFeatureBit1 = 1;
    uint8_t SataFeatureBit2 = 1;
    uint8_t SataFeatureBit3 = 1;
    uint8_t SataFeatureBit4 = 1;
    uint8_t SataFeatureBit5 = 1;
    uint8_t SataFeatureBit6 = 1;
    uint8_t SataFeatureBits7To8 = 0;
    uint8_t SataFeatureBit9 = 1;
    uint8_t SataFeatureBit10 = 1;
    uint8_t SataFeatureBit11 = 1;
    uint8_t SataFeatureBit12 = 1;
    uint8_t SataControllerBit2 = 1;
    uint8_t SataRemapBit0[3] = {0, 0, 0};
    uint8_t SataRemapBits1To5[3] = {0, 0, 0};

    // PCI Express controller.
    uint8_t PciePowerManagementDefault = 1;
    uint8_t PcieBit6 = 0;
    uint8_t PcieBit7 = 0;
    uint8_t PcieBit9 = 0;
    uint8_t PcieBit10 = 1;

    // Root ports, one element per port.
    uint8_t RootPortBit0[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t RootPortBit1[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit2[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t RootPortBit4[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit5[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t RootPortBit17[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t RootPortBit18[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit19[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit20[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit21[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit22[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit23[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortBit24[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortByte04[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortByte05[20] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    uint8_t RootPortByte11[20] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    uint8_t RootPortByte12[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t RootPortByte13[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortWord2Bits21To24[20] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                                           5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    uint8_t RootPortWord2Bits25To28[20] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                           7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    uint8_t RootPortLaneParamA[20] = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
    uint8_t RootPortLaneParamB[20] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

    // The lane parameter list.
    uint8_t LaneParamListOverride = 0;
    uint8_t LaneParamListA[5] = {6, 4, 8, 2, 10};
    uint8_t LaneParamListB[5] = {2, 2, 2, 2, 2};

    // Clock requests and HSIO lane tuning keys, one element per port.
    uint8_t RootPortClockRequestMode[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortClockRequestNumber[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t RootPortHsioKey[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t SataHsioKey[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    // Option words 0xAA8 to 0xB6C.
    uint8_t PchAA8Bits0To1 = 2;
    uint8_t PchAA8Bit2 = 1;
    uint8_t PchAA8Bit3 = 0;
    uint8_t PchAA8Bits4To5 = 0;
    uint8_t PchAA8Bit6 = 0;
    uint8_t PchAA8Bits8To11 = 2;
    uint8_t PchAA8Bits12To15 = 4;
    uint8_t PchAA8Bit16 = 0;
    uint8_t PchAA8Bit17 = 0;
    uint8_t PchAA8Bit18 = 0;
    uint8_t PchAACBits0To1 = 2;
    uint8_t PchAACBit2 = 0;
    uint8_t PchAACBit3 = 0;
    uint8_t PchAB0Mask[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t PchAB4Mask[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t PchB4CExtra = 0;

    // Also read by the memory configuration.
    uint8_t SharedOptionA = 0;
    uint8_t SharedOptionC = 0;
    uint8_t SharedOptionD = 0;

    // Serial I/O controllers and their option bytes.
    uint8_t PchA98Bit24 = 1;
    uint8_t SerialIoSetting[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t PchBD3 = 0;
    uint8_t PchCFC = 14;
    uint8_t PchBD4[6] = {0, 0, 1, 1, 0, 0};
    uint8_t PchBDA = 1;
    uint8_t PchBDC[3] = {1, 1, 1};
    uint8_t SerialDebugController = 0;

    // Option words 0xB54 to 0xBBC.
    uint8_t PchB80 = 0;
    uint8_t PchB7CBit1 = 1;
    uint8_t PchB7CBit4 = 0;
    uint8_t PchB7CBit5 = 0;
    uint8_t PchB7CBit6 = 1;
    uint8_t PchB94Bit2 = 1;
    uint8_t PchB94Bit6 = 0;
    uint8_t PchB94Bit7 = 0;
    uint8_t PchB94Bit9 = 0;
    uint8_t PchB99 = 0xFF;
    uint8_t PchB54Bit31 = 1;
    uint8_t PchB54Bit30 = 1;
    uint8_t PchB54Bit29 = 0;
    uint8_t PchB54Bit28 = 0;
    uint8_t PchB54Bit27 = 0;
    uint16_t PchB54Bits18To26 = 0;
    uint16_t PchB54Bits9To17 = 0;
    uint32_t PchB54Bits0To8 = 0;
    uint8_t PchB5CBit0 = 0;
    uint8_t PchB5CBit1 = 1;
    uint8_t PchB5CBits8To9 = 0;
    uint8_t PchB5CBits10To11 = 0;
    uint8_t PchB5CBits12To13 = 0;
    uint8_t PchB5CBits14To15 = 0;
    uint8_t PchB60Bits0To1 = 1;
    uint8_t PchB60Bits2To3 = 2;
    uint8_t PchB60Bits4To5 = 3;
    uint8_t PchB60Bits6To7 = 0;
    uint8_t PchB60Bits8To9 = 1;
    uint8_t PchB60Bits10To11 = 2;
    uint8_t PchB60Bits12To13 = 3;
    uint8_t PchB60Bits14To15 = 0;
    uint8_t PchB60Bits16To17 = 0;
    uint8_t PchB60Bit18 = 0;
    uint8_t PchB60Bits19To20 = 0;
    uint8_t PchB60Bit21 = 0;
    uint8_t PchB60Bit22 = 1;
    uint8_t PchBBCFlag = 0;
    uint8_t PchD10Bit0 = 1;

    // USB, one element per port.
    uint8_t UsbControllerBit0 = 0;
    uint8_t UsbControllerBit1 = 0;
    uint8_t Usb2PortEnable[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t Usb3PortEnable[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t UsbA78Bit0 = 1;
    uint8_t UsbA7CBit0 = 1;
    uint8_t UsbA74Enable = 0;

    // Option words 0xD0C to 0xD1C, trace memory, external tuning.
    uint8_t PchD0CBits0To1 = 1;
    uint8_t PchD14Bits0To1 = 1;
    uint8_t PchD14Bit2 = 1;
    uint8_t PchD14Bits19To21 = 0;
    uint8_t PchD14Select = 1;
    uint8_t PinAssignment[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t TraceMode = 0;
    uint8_t TraceRegion0Size = 1;
    uint8_t TraceRegion1Size = 1;
    uint8_t PchExternalTuning = 0;
    uint8_t PchAA0Bit0 = 1;
};

struct PlatformConfig {
    PchSettings Pch;
    MemorySettings Memory;
};

inline constexpr PlatformConfig PlatformConfigDefaults{};
