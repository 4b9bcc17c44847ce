// The memory settings of the built-in configuration record (PlatformConfigDefaults.Memory). Each
// is named after its target: MemB, the block, At and the field offset in hexadecimal, with Bit n
// or Bits a To b for a bit target (MemB4At48Bit0 is bit 0 of block 4 +0x48). A one-bit setting
// goes into its bit as its low bit; a byte setting copied into a wider field is zero-extended.
// Each member's initialiser is its built-in value, so `MemorySettings{}` is the built-in memory
// configuration and a test can change one setting of a copy.
#pragma once

#include "pi/PiTypes.h"

struct MemorySettings {
    // Block 0.
    uint8_t MemB0At2C = 0;
    uint8_t MemB0At44 = 0;
    uint8_t MemB0At38Bits8To9 = 2;
    uint8_t MemB0At38Bits8To9Stepping2 = 0;
    uint8_t MemB0At38Bit2 = 0;
    uint8_t MemB0At38Bit4 = 1;

    // Block 1.
    uint8_t MemB1At0CBit3 = 1;
    uint8_t MemB1At0CBit4 = 1;
    uint8_t MemB1At0CBit5 = 1;
    uint8_t MemB1At0CBit28 = 0;
    uint8_t MemB1At14[4] = {4, 4, 4, 4};
    uint8_t MemB1At18[4] = {7, 7, 7, 7};
    uint8_t MemB1At1C[4] = {2, 2, 2, 2};
    uint8_t MemB1At24[2] = {3, 3};
    uint8_t MemB1At56[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t MemB1At78 = 1;
    uint8_t MemB1At7C = 1;
    uint8_t MemB1At80[3] = {1, 1, 1};
    uint8_t MemB1At88[3] = {75, 75, 75};
    uint8_t MemB1At8B[3] = {0, 0, 0};
    uint16_t MemB1At8E[3] = {1, 2, 3};

    // Block 2.
    uint8_t MemB2At0A = 1;
    uint8_t MemB2At0C = 3;
    uint8_t MemB2At08Bit3 = 1;
    uint8_t MemB2At08Bits4To6 = 3;
    uint8_t MemB2At08Bits7To8 = 1;
    uint8_t MemB2At08Bits9To15 = 1;

    // Block 4, written on every run that reaches it.
    uint8_t MemB4At06 = 0;
    uint8_t MemB4At08Bit0 = 1;
    uint8_t MemB4At0C = 0; // also the switch of the override group
    uint16_t MemB4At10 = 0;
    uint8_t MemB4At34Bit1 = 0;
    uint8_t MemB4At34Bit4 = 0;
    uint8_t MemB4At38 = 0;
    uint8_t MemB4At39 = 0;
    uint8_t MemB4At3CBit0 = 1;
    uint8_t MemB4At3CBit1 = 1;
    uint8_t MemB4At41 = 1;
    uint8_t MemB4At42 = 0;
    uint8_t MemB4At43 = 4;
    uint8_t MemB4At44 = 12;
    uint8_t MemB4At48Bit0 = 0;
    uint8_t MemB4At48Bit1 = 1;
    uint8_t MemB4At48Bit2 = 1;
    uint8_t MemB4At48Bit3 = 1;
    uint8_t MemB4At48Bit4 = 1;
    uint8_t MemB4At48Bit5 = 1;
    uint8_t MemB4At48Bit6 = 1;
    uint8_t MemB4At48Bit7 = 1;
    uint8_t MemB4At48Bit8 = 1;
    uint8_t MemB4At48Bit9 = 1;
    uint8_t MemB4At48Bit10 = 1;
    uint8_t MemB4At48Bit11 = 1;
    uint8_t MemB4At48Bit12 = 1;
    uint8_t MemB4At48Bit14 = 1;
    uint8_t MemB4At48Bit15 = 1;
    uint8_t MemB4At48Bit16 = 1;
    uint8_t MemB4At48Bit17 = 1;
    uint8_t MemB4At48Bit18 = 1;
    uint8_t MemB4At48Bit19 = 1;
    uint8_t MemB4At48Bit20 = 1;
    uint8_t MemB4At48Bit21 = 1;
    uint8_t MemB4At48Bit22 = 1;
    uint8_t MemB4At48Bit23 = 1;
    uint8_t MemB4At48Bit24 = 1;
    uint8_t MemB4At48Bit25 = 1;
    uint8_t MemB4At48Bit26 = 0;
    uint8_t MemB4At48Bit27 = 0;
    uint8_t MemB4At48Bit28 = 1;
    uint8_t MemB4At48Bit29 = 1;
    uint8_t MemB4At48Bit30 = 1;
    uint8_t MemB4At48Bit31 = 0;
    uint8_t MemB4At54Bit0 = 0;
    uint8_t MemB4At59 = 0;
    uint16_t MemB4At5A = 0x30C8;
    uint8_t MemB4At5C = 2;
    uint8_t MemB4At5D = 4;
    uint8_t MemB4At5E = 0;
    uint8_t MemB4At5F = 0;
    uint32_t MemB4At60 = 0; // memory clock in units of 10 kHz; 0 gives the lowest clock
    uint8_t MemB4At64Bit1 = 0;
    uint8_t MemB4At64Bit2 = 1;
    uint8_t MemB4At64Bit2Early = 1;
    uint8_t MemB4At64Bit8 = 0;
    uint8_t MemB4At64Bit9 = 1;
    uint8_t MemB4At64Bit10 = 0;
    uint8_t MemB4At64Bit11 = 0;
    uint8_t MemB4At64Bit12 = 0;
    uint8_t MemB4At64Bit13 = 1;
    uint8_t MemB4At64Bit14 = 1;
    uint8_t MemB4At64Bit17 = 0;
    uint8_t MemB4At64Bit18 = 0;
    uint8_t MemB4At64Bit19 = 0;
    uint8_t MemB4At64Bit20 = 0;
    uint8_t MemB4At64Bit21 = 1;
    uint8_t MemB4At64Bit22 = 1;
    uint8_t MemB4At64Bit23 = 0;
    uint8_t MemB4At64Bit28 = 0;
    uint8_t MemB4At64Bit29 = 1;
    uint8_t MemB4At68Bit1 = 1;
    uint8_t MemB4At68Bit2 = 1;
    uint8_t MemB4At68Bit3 = 1;
    uint8_t MemB4At68Bit4 = 0;
    uint8_t MemB4At68Bit5 = 0;
    uint8_t MemB4At68Bit6 = 1;
    uint8_t MemB4At6E = 1;
    uint8_t MemB4At6F = 10;
    uint8_t MemB4At70 = 0;
    uint8_t MemB4At71 = 0;
    uint16_t MemB4At72 = 222;
    uint16_t MemB4At74 = 0;
    uint8_t MemB4At76[36] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0x0A,
                             0x06, 0x06, 0xAC, 0xAC, 0xD4, 0xD4, 0xDD, 0xDD, 0x0A,
                             0x0A, 0x06, 0x06, 0xAC, 0xAC, 0xD4, 0xD4, 0xDD, 0xDD};
    uint16_t MemB4At9A = 512;
    uint8_t MemB4At9D = 0x30;
    uint8_t MemB4At9E = 0x40;
    uint8_t MemB4AtC5 = 7;
    uint8_t MemB4AtC7 = 3;
    uint32_t MemB4AtC8 = 800;
    uint16_t MemB4AtCC = 280;
    uint16_t MemB4AtCE = 0;
    uint16_t MemB4AtD0 = 26;
    uint16_t MemB4AtD2 = 11;
    uint8_t MemB4AtD4 = 0;
    uint8_t MemB4AtD5 = 0;
    uint8_t MemB4AtD6 = 11;
    uint8_t MemB4AtEC = 0;
    uint8_t MemB4AtED = 1;
    uint8_t MemB4AtEE = 2;
    uint8_t MemB4AtEF = 2;
    uint8_t MemB4AtF4 = 1;

    // Block 4, the override group: applied only when MemB4At0C is 1 and no gate forbids it.
    uint16_t MemB4At32 = 0;
    uint8_t MemB4At50 = 0;
    uint8_t MemB4At51 = 0;
    uint8_t MemB4At64Bit0 = 0;
    uint8_t MemB4At12 = 0;
    uint8_t MemB4At14 = 0;
    uint8_t MemB4At1C = 0;
    uint8_t MemB4At20 = 0;
    uint8_t MemB4At22 = 0;
    uint8_t MemB4At24 = 0;
    uint8_t MemB4At2A = 0;
    uint16_t MemB4At1A = 0;
    uint16_t MemB4At1E = 0;
    uint16_t MemB4At28 = 0;
    uint16_t MemB4At2C = 0;
    uint8_t MemB4At2E = 0;

    // Blocks 7, 8 and 9.
    uint8_t MemB7At08Bit0 = 0;
    uint8_t MemB8At08Bit1 = 1;
    uint8_t MemB9At08Bit0 = 1; // also gates block 4 +0x0C
    uint8_t MemB9At06 = 0;
    uint8_t MemB9At1A = 0;
    uint8_t MemB9At1B = 0;
    uint8_t MemB9At08Bit1 = 0;
    uint8_t MemB9At08Bit2 = 0;
    uint16_t MemB9At0C = 0;
    uint8_t MemB9At0CNegative = 0;
    uint16_t MemB9At12 = 0;
    uint8_t MemB9At12Negative = 0;
    uint16_t MemB9At18 = 0;
    uint8_t MemB9At18Negative = 0;
    uint16_t MemB9At0E = 0;
    uint16_t MemB9At10 = 0;
    uint16_t MemB9At14 = 0;
    uint16_t MemB9At16 = 0;

    // The memory code's debug message mask, from which block 4 +0x40 takes its level.
    uint32_t MemDebugMessageMask = 0x80080006;
};
