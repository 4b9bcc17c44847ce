// The ten config blocks of MemoryPolicy, as the memory-initialisation code reads them. Every
// offset below (from the start of the block, header included) and every width is part of the
// contract with that code, which also fixes what most fields mean: a field known to us only by
// its offset and values is named after its offset. Bytes no field names stay zero.
#pragma once

#include "core/BitField.h"
#include "memory/MemoryInitCallbacks.h"
#include "pi/PiTypes.h"

// The first six bytes of every block.
struct [[gnu::packed]] ConfigBlockHeader {
    // The block number; LoadConfigBlockDefaults takes the same number to choose the layout.
    uint16_t Id;
    uint16_t Revision;
    // Sixteen bits are enough, the largest block here being block 5 with 272 bytes.
    uint16_t Size; // the whole block, header included
};
// Six bytes leave the next field off a 4-byte boundary, which is why several blocks follow the
// header with two reserved bytes.
static_assert(sizeof(ConfigBlockHeader) == 6);
static_assert(offsetof(ConfigBlockHeader, Id) == 0 && offsetof(ConfigBlockHeader, Revision) == 2 &&
              offsetof(ConfigBlockHeader, Size) == 4);

// Sizes both the address list in block 0 and the SPD buffer of block 5, so changing it shifts
// block 0's later fields and breaks the offset assertions.
inline constexpr uint32_t SPD_DEVICE_COUNT = 4;

// Block 0: the platform's register windows, SPD addresses and what earlier boots saved.
struct [[gnu::packed]] MemoryConfigBlock0 {
    ConfigBlockHeader Header;
    // An 8-bit address is the 7-bit one shifted left by one: 0xA0 stands for device 0x50. Entries
    // may repeat, as in SPD_2, which lists 0xA2 and 0xA0 twice.
    uint8_t SpdAddress[SPD_DEVICE_COUNT]; // 8-bit SMBus addresses of the SPD devices
    uint8_t Reserved0A[2];
    // Addresses are stored as 32-bit values, so the pool copy must lie below 4 GiB.
    uint32_t MemoryConfigData; // address of the pool copy of "MemoryConfig", or 0
    // ReportCheckpoint adds the checkpoint register's offset to this base and treats 0 as no
    // window, answering STATUS_UNSUPPORTED.
    uint32_t MchBase;          // memory-controller register window
    uint32_t WindowBase14;
    uint32_t WindowBase18;
    // A port number in I/O space, unlike the memory-mapped windows around it, though it is stored
    // in 32 bits as well.
    uint32_t SmbusIoBase;
    uint32_t WindowBase20;
    // The default 0x00400000 is 4 MiB.
    uint32_t Size24;
    uint32_t WindowBase28;
    uint32_t Size2C;
    // Copied from the board's row; 0 is the class of a board that has no row.
    uint8_t BoardClass; // 0, 1, 5 or 7
    uint8_t Reserved31[3];
    uint16_t Word34;
    uint16_t Word36;
    uint32_t Flags38; // see BLOCK0_FLAGS38_*
    uint8_t Byte3C;
    uint8_t Reserved3D[3];
    uint32_t PciVendorDevice; // vendor id in the low half, device id in the high half
    uint16_t SizeLimitMib;
    // Becomes 0x100 for boards whose row has SetsWord46.
    uint16_t Word46;
    // These five fields do not follow the variable's word order: words 4 and 5 come before word 2,
    // and word 3 has no field. They have to be filled one by one, not with a single block copy.
    uint32_t S3Word48; // "S3MemoryVariable" word 0
    uint32_t S3Word4C; // word 1
    uint32_t S3Word50; // word 4
    uint32_t S3Word54; // word 5
    uint32_t S3Word58; // word 2
    uint32_t Word5C;
    uint32_t Word60;
    // The last byte makes the size odd, so a block placed directly behind this one would start
    // unaligned. The packed layouts allow for that.
    uint8_t Reserved64;
};
// The size and offset assertions stop the build when a field is added, removed or resized without
// adjusting the reserved bytes next to it.
static_assert(sizeof(MemoryConfigBlock0) == 101);
static_assert(offsetof(MemoryConfigBlock0, SpdAddress) == 0x06);
static_assert(offsetof(MemoryConfigBlock0, MemoryConfigData) == 0x0C);
static_assert(offsetof(MemoryConfigBlock0, MchBase) == 0x10);
static_assert(offsetof(MemoryConfigBlock0, WindowBase14) == 0x14);
static_assert(offsetof(MemoryConfigBlock0, WindowBase18) == 0x18);
static_assert(offsetof(MemoryConfigBlock0, SmbusIoBase) == 0x1C);
static_assert(offsetof(MemoryConfigBlock0, WindowBase20) == 0x20);
static_assert(offsetof(MemoryConfigBlock0, Size24) == 0x24);
static_assert(offsetof(MemoryConfigBlock0, WindowBase28) == 0x28);
static_assert(offsetof(MemoryConfigBlock0, Size2C) == 0x2C);
static_assert(offsetof(MemoryConfigBlock0, BoardClass) == 0x30);
static_assert(offsetof(MemoryConfigBlock0, Word34) == 0x34);
static_assert(offsetof(MemoryConfigBlock0, Word36) == 0x36);
static_assert(offsetof(MemoryConfigBlock0, Flags38) == 0x38);
static_assert(offsetof(MemoryConfigBlock0, Byte3C) == 0x3C);
static_assert(offsetof(MemoryConfigBlock0, PciVendorDevice) == 0x40);
static_assert(offsetof(MemoryConfigBlock0, SizeLimitMib) == 0x44);
static_assert(offsetof(MemoryConfigBlock0, Word46) == 0x46);
static_assert(offsetof(MemoryConfigBlock0, S3Word48) == 0x48);
static_assert(offsetof(MemoryConfigBlock0, S3Word4C) == 0x4C);
static_assert(offsetof(MemoryConfigBlock0, S3Word50) == 0x50);
static_assert(offsetof(MemoryConfigBlock0, S3Word54) == 0x54);
static_assert(offsetof(MemoryConfigBlock0, S3Word58) == 0x58);
static_assert(offsetof(MemoryConfigBlock0, Word5C) == 0x5C);
static_assert(offsetof(MemoryConfigBlock0, Word60) == 0x60);

// The register windows and SMBus base block 0 names, at creation and again in the update.
inline constexpr uint32_t BLOCK0_MCH_BASE = 0xFED10000;
// Lies 0x8000 above BLOCK0_MCH_BASE, with WindowBase18 another 0x1000 higher.
inline constexpr uint32_t BLOCK0_WINDOW_BASE_14 = 0xFED18000;
inline constexpr uint32_t BLOCK0_WINDOW_BASE_18 = 0xFED19000;
// The same I/O base as FRU_SMBUS_IO_BASE, so the two constants must agree when the controller is
// moved.
inline constexpr uint32_t BLOCK0_SMBUS_IO_BASE = 0xEFA0;
inline constexpr uint32_t BLOCK0_WINDOW_BASE_28 = 0xFED80000;

inline constexpr BitField BLOCK0_FLAGS38_BIT2 = Bit(2);
inline constexpr BitField BLOCK0_FLAGS38_BIT4 = Bit(4);
inline constexpr BitField BLOCK0_FLAGS38_BIT7 = Bit(7);
// The high bit is given first, then the low bit. The field holds 0 to 3, and the default 2 appears
// as 0x200 in the word.
inline constexpr BitField BLOCK0_FLAGS38_BITS8_TO_9{9, 8};

// Block 1.
struct [[gnu::packed]] MemoryConfigBlock1 {
    ConfigBlockHeader Header;
    // Fills offsets 6 and 7 so that Flags08 lands on 0x08.
    uint8_t Reserved06[2];
    uint32_t Flags08;
    // The default 0x09200AB8 has bits 3, 4 and 5 set and bit 28 clear.
    uint32_t Flags0C; // see BLOCK1_FLAGS0C_*
    uint8_t Reserved10[4];
    uint8_t Bytes14[4];
    uint8_t Bytes18[4];
    uint8_t Bytes1C[4];
    // LoadBlock1Defaults starts it at 2.
    uint32_t PciePowerManagement; // 0 or 2 from "PciePwrMgmt"
    uint8_t Bytes24[2];
    // This array and the two after it run on without a gap from 0x26 to 0x55, so writing a
    // seventeenth entry would silently change the next array.
    uint8_t Bytes26[16];
    uint8_t Bytes36[16];
    uint8_t Bytes46[16];
    uint8_t Bytes56[8];
    uint16_t Word5E;
    uint16_t Word60;
    uint16_t Word62;
    uint16_t Word64;
    uint8_t Reserved66[2];
    // A 32-bit address, where 0 means that there is no saved data to use.
    uint32_t SaPegData; // address of the pool copy of "SaPegData", or 0
    // Set to 0x01050016 by the defaults, then rewritten from the board's Block1Profile.
    uint32_t Word6C;
    uint8_t Reserved70[4];
    uint32_t Flags74;
    // Holds the caller's setting on Standard and Compact boards and 0 on Cleared ones.
    uint8_t Byte78;
    uint8_t Reserved79[3];
    uint8_t Byte7C;
    uint8_t Reserved7D[3];
    // Three entries of one byte each, followed directly by Bytes83; the two reserved bytes after
    // that bring Bytes88 to its offset.
    uint8_t Bytes80[3];
    uint8_t Bytes83[3];
    uint8_t Reserved86[2];
    uint8_t Bytes88[3];
    uint8_t Bytes8B[3];
    // Three 16-bit entries at 0x8E, 0x90 and 0x92, which end the block at 0x94, or 148 bytes.
    uint16_t Words8E[3];
};
static_assert(sizeof(MemoryConfigBlock1) == 148);
static_assert(offsetof(MemoryConfigBlock1, Flags08) == 0x08);
static_assert(offsetof(MemoryConfigBlock1, Flags0C) == 0x0C);
static_assert(offsetof(MemoryConfigBlock1, Bytes14) == 0x14);
static_assert(offsetof(MemoryConfigBlock1, Bytes18) == 0x18);
static_assert(offsetof(MemoryConfigBlock1, Bytes1C) == 0x1C);
static_assert(offsetof(MemoryConfigBlock1, PciePowerManagement) == 0x20);
static_assert(offsetof(MemoryConfigBlock1, Bytes24) == 0x24);
static_assert(offsetof(MemoryConfigBlock1, Bytes26) == 0x26);
static_assert(offsetof(MemoryConfigBlock1, Bytes36) == 0x36);
static_assert(offsetof(MemoryConfigBlock1, Bytes46) == 0x46);
static_assert(offsetof(MemoryConfigBlock1, Bytes56) == 0x56);
static_assert(offsetof(MemoryConfigBlock1, Word5E) == 0x5E);
static_assert(offsetof(MemoryConfigBlock1, Word60) == 0x60);
static_assert(offsetof(MemoryConfigBlock1, Word62) == 0x62);
static_assert(offsetof(MemoryConfigBlock1, Word64) == 0x64);
static_assert(offsetof(MemoryConfigBlock1, SaPegData) == 0x68);
static_assert(offsetof(MemoryConfigBlock1, Word6C) == 0x6C);
static_assert(offsetof(MemoryConfigBlock1, Flags74) == 0x74);
static_assert(offsetof(MemoryConfigBlock1, Byte78) == 0x78);
static_assert(offsetof(MemoryConfigBlock1, Byte7C) == 0x7C);
static_assert(offsetof(MemoryConfigBlock1, Bytes80) == 0x80);
static_assert(offsetof(MemoryConfigBlock1, Bytes83) == 0x83);
static_assert(offsetof(MemoryConfigBlock1, Bytes88) == 0x88);
static_assert(offsetof(MemoryConfigBlock1, Bytes8B) == 0x8B);
static_assert(offsetof(MemoryConfigBlock1, Words8E) == 0x8E);

inline constexpr BitField BLOCK1_FLAGS0C_BIT3 = Bit(3);
inline constexpr BitField BLOCK1_FLAGS0C_BIT4 = Bit(4);
inline constexpr BitField BLOCK1_FLAGS0C_BIT5 = Bit(5);
inline constexpr BitField BLOCK1_FLAGS0C_BIT28 = Bit(28);
// LoadBlock1Defaults does not write Flags74, so this bit has no default of its own there.
inline constexpr BitField BLOCK1_FLAGS74_BIT0 = Bit(0);

// Block 2.
struct [[gnu::packed]] MemoryConfigBlock2 {
    ConfigBlockHeader Header;
    uint8_t Reserved06[2];
    // Changing one field needs a read-modify-write through the BitField constants, since a plain
    // assignment replaces all of them.
    uint32_t Flags08; // see BLOCK2_FLAGS08_*; its byte +0x0A is a field of its own
    uint16_t Word0C;
    uint8_t Reserved0E[2];
    uint32_t Word10;
    // Twelve bytes take the layout from 0x14 to Word20 at 0x20.
    uint8_t Reserved14[12];
    uint32_t Word20;
};
static_assert(sizeof(MemoryConfigBlock2) == 36);
static_assert(offsetof(MemoryConfigBlock2, Flags08) == 0x08);
static_assert(offsetof(MemoryConfigBlock2, Word0C) == 0x0C);
static_assert(offsetof(MemoryConfigBlock2, Word10) == 0x10);
static_assert(offsetof(MemoryConfigBlock2, Word20) == 0x20);

// The fields from here to bit 26 adjoin without gap or overlap; bits 0 to 2 and 27 to 31 have no
// name.
inline constexpr BitField BLOCK2_FLAGS08_BIT3 = Bit(3);
inline constexpr BitField BLOCK2_FLAGS08_BITS4_TO_6{6, 4};
inline constexpr BitField BLOCK2_FLAGS08_BITS7_TO_8{8, 7};
inline constexpr BitField BLOCK2_FLAGS08_BITS9_TO_15{15, 9};
// Access through this field and a byte access at offset 0x0A reach the same storage, because the
// word is little-endian and starts at 0x08.
inline constexpr BitField BLOCK2_FLAGS08_BYTE0A{23, 16}; // the byte at block offset 0x0A
inline constexpr BitField BLOCK2_FLAGS08_BIT24 = Bit(24);
inline constexpr BitField BLOCK2_FLAGS08_BIT25 = Bit(25);
inline constexpr BitField BLOCK2_FLAGS08_BIT26 = Bit(26);

// Block 3: three words written as zero; nothing else.
struct [[gnu::packed]] MemoryConfigBlock3 {
    ConfigBlockHeader Header;
    // From offset 0x06, 0x3E bytes reach Word44 at 0x44.
    uint8_t Reserved06[0x3E];
    uint32_t Word44;
    // With the 4-byte word before it, this gap gives a spacing of 0x18: the three words sit at
    // 0x44, 0x5C and 0x74.
    uint8_t Reserved48[0x14];
    uint32_t Word5C;
    uint8_t Reserved60[0x14];
    uint32_t Word74;
    // The same 0x14-byte tail after the third word ends the block at 0x8C, or 140 bytes.
    uint8_t Reserved78[0x14];
};
static_assert(sizeof(MemoryConfigBlock3) == 140);
static_assert(offsetof(MemoryConfigBlock3, Word44) == 0x44);
static_assert(offsetof(MemoryConfigBlock3, Word5C) == 0x5C);
static_assert(offsetof(MemoryConfigBlock3, Word74) == 0x74);

// Places the array at 0x76 to 0x99, directly before Word9A; another count would move every later
// field.
inline constexpr uint32_t BLOCK4_BYTES76_COUNT = 36;

// Block 4: the memory controller's training and timing options.
struct [[gnu::packed]] MemoryConfigBlock4 {
    ConfigBlockHeader Header;
    // Here offset 6 is a real field, where blocks 1, 2, 5, 6, 7 and 8 have padding.
    uint8_t Byte06;
    uint8_t Reserved07;
    uint32_t Flags08; // bit 0 from a setting
    // A name with Word does not tell the width: this one has 32 bits and Word10 below has 16. The
    // declared type decides.
    uint32_t Word0C;
    uint16_t Word10;
    uint16_t Word12;
    uint16_t Word14;
    uint8_t Reserved16[4];
    uint16_t Word1A;
    uint16_t Word1C;
    uint16_t Word1E;
    uint16_t Word20;
    uint16_t Word22;
    uint16_t Word24;
    uint8_t Reserved26[2];
    uint16_t Word28;
    uint16_t Word2A;
    uint16_t Word2C;
    uint8_t Byte2E;
    uint8_t Reserved2F[3];
    uint16_t Word32;
    // Starts as 1, so of the five setting bits only bit 0 is set by default.
    uint32_t Flags34; // bits 0-4 from settings
    uint8_t Byte38;
    uint8_t Byte39;
    uint8_t Reserved3A[2];
    // Starts as 3, with both setting bits on.
    uint32_t Flags3C; // bits 0-1 from settings
    // LoadBlock4Defaults assigns nothing here, so the level stays as the block was created until
    // something sets it.
    uint8_t MessageLevel;
    uint8_t Byte41;
    uint8_t Byte42;
    uint8_t Byte43;
    uint8_t Byte44;
    uint8_t Reserved45[3];
    uint32_t Flags48;
    uint8_t Reserved4C[4];
    uint8_t Byte50;
    uint8_t Byte51;
    uint8_t Reserved52[2];
    uint32_t Flags54;
    uint8_t Byte58;
    uint8_t Byte59;
    uint16_t Word5A;
    uint8_t Byte5C;
    uint8_t Byte5D;
    uint8_t Byte5E;
    uint8_t Byte5F;
    // The default 100000000 is 100 MHz.
    uint32_t ClockHz;
    // Combines several sources: a fixed base, bits for the processor and the host bridge, and bits
    // from the board's row. Later writers must change single bits to keep the others' choices.
    uint32_t Flags64; // see BLOCK4_FLAGS64_*
    uint32_t Flags68;
    uint8_t Byte6C;
    uint8_t Reserved6D;
    uint8_t Byte6E;
    uint8_t Byte6F;
    uint8_t Byte70;
    uint8_t Byte71;
    uint16_t Word72;
    uint16_t Word74;
    // Only the first 16 entries get the default 0xFF.
    uint8_t Bytes76[BLOCK4_BYTES76_COUNT];
    uint16_t Word9A;
    uint8_t Reserved9C;
    uint8_t Byte9D;
    uint8_t Byte9E;
    // Starts at the odd offset 0x9F, and 0x21 bytes bring WordC0 to 0xC0.
    uint8_t Reserved9F[0x21];
    uint32_t WordC0;
    uint8_t ByteC4;
    uint8_t ByteC5;
    // The rows use the values 0, 1 and 2, and 0 is written too rather than skipped.
    uint8_t ByteC6; // from the board tables
    uint8_t ByteC7;
    uint32_t WordC8;
    uint16_t WordCC;
    uint16_t WordCE;
    uint16_t WordD0;
    uint16_t WordD2;
    uint8_t ByteD4;
    uint8_t ByteD5;
    uint8_t ByteD6;
    // Spans 0xD7 to 0xEB, so that ByteEC keeps its offset.
    uint8_t ReservedD7[0x15];
    uint8_t ByteEC;
    uint8_t ByteED;
    uint8_t ByteEE;
    uint8_t ByteEF;
    uint8_t ReservedF0[4];
    uint8_t ByteF4;
    // Rounds the block up to 0xF8, or 248 bytes.
    uint8_t ReservedF5[3];
};
static_assert(sizeof(MemoryConfigBlock4) == 248);
static_assert(offsetof(MemoryConfigBlock4, Byte06) == 0x06);
static_assert(offsetof(MemoryConfigBlock4, Flags08) == 0x08);
static_assert(offsetof(MemoryConfigBlock4, Word0C) == 0x0C);
static_assert(offsetof(MemoryConfigBlock4, Word10) == 0x10);
static_assert(offsetof(MemoryConfigBlock4, Word12) == 0x12);
static_assert(offsetof(MemoryConfigBlock4, Word14) == 0x14);
static_assert(offsetof(MemoryConfigBlock4, Word1A) == 0x1A);
static_assert(offsetof(MemoryConfigBlock4, Word1C) == 0x1C);
static_assert(offsetof(MemoryConfigBlock4, Word1E) == 0x1E);
static_assert(offsetof(MemoryConfigBlock4, Word20) == 0x20);
static_assert(offsetof(MemoryConfigBlock4, Word22) == 0x22);
static_assert(offsetof(MemoryConfigBlock4, Word24) == 0x24);
static_assert(offsetof(MemoryConfigBlock4, Word28) == 0x28);
static_assert(offsetof(MemoryConfigBlock4, Word2A) == 0x2A);
static_assert(offsetof(MemoryConfigBlock4, Word2C) == 0x2C);
static_assert(offsetof(MemoryConfigBlock4, Byte2E) == 0x2E);
static_assert(offsetof(MemoryConfigBlock4, Word32) == 0x32);
static_assert(offsetof(MemoryConfigBlock4, Flags34) == 0x34);
static_assert(offsetof(MemoryConfigBlock4, Byte38) == 0x38);
static_assert(offsetof(MemoryConfigBlock4, Byte39) == 0x39);
static_assert(offsetof(MemoryConfigBlock4, Flags3C) == 0x3C);
static_assert(offsetof(MemoryConfigBlock4, MessageLevel) == 0x40);
static_assert(offsetof(MemoryConfigBlock4, Byte41) == 0x41);
static_assert(offsetof(MemoryConfigBlock4, Byte42) == 0x42);
static_assert(offsetof(MemoryConfigBlock4, Byte43) == 0x43);
static_assert(offsetof(MemoryConfigBlock4, Byte44) == 0x44);
static_assert(offsetof(MemoryConfigBlock4, Flags48) == 0x48);
static_assert(offsetof(MemoryConfigBlock4, Byte50) == 0x50);
static_assert(offsetof(MemoryConfigBlock4, Byte51) == 0x51);
static_assert(offsetof(MemoryConfigBlock4, Flags54) == 0x54);
static_assert(offsetof(MemoryConfigBlock4, Byte58) == 0x58);
static_assert(offsetof(MemoryConfigBlock4, Byte59) == 0x59);
static_assert(offsetof(MemoryConfigBlock4, Word5A) == 0x5A);
static_assert(offsetof(MemoryConfigBlock4, Byte5C) == 0x5C);
static_assert(offsetof(MemoryConfigBlock4, Byte5D) == 0x5D);
static_assert(offsetof(MemoryConfigBlock4, Byte5E) == 0x5E);
static_assert(offsetof(MemoryConfigBlock4, Byte5F) == 0x5F);
static_assert(offsetof(MemoryConfigBlock4, ClockHz) == 0x60);
static_assert(offsetof(MemoryConfigBlock4, Flags64) == 0x64);
static_assert(offsetof(MemoryConfigBlock4, Flags68) == 0x68);
static_assert(offsetof(MemoryConfigBlock4, Byte6C) == 0x6C);
static_assert(offsetof(MemoryConfigBlock4, Byte6E) == 0x6E);
static_assert(offsetof(MemoryConfigBlock4, Byte6F) == 0x6F);
static_assert(offsetof(MemoryConfigBlock4, Byte70) == 0x70);
static_assert(offsetof(MemoryConfigBlock4, Byte71) == 0x71);
static_assert(offsetof(MemoryConfigBlock4, Word72) == 0x72);
static_assert(offsetof(MemoryConfigBlock4, Word74) == 0x74);
static_assert(offsetof(MemoryConfigBlock4, Bytes76) == 0x76);
static_assert(offsetof(MemoryConfigBlock4, Word9A) == 0x9A);
static_assert(offsetof(MemoryConfigBlock4, Byte9D) == 0x9D);
static_assert(offsetof(MemoryConfigBlock4, Byte9E) == 0x9E);
static_assert(offsetof(MemoryConfigBlock4, WordC0) == 0xC0);
static_assert(offsetof(MemoryConfigBlock4, ByteC4) == 0xC4);
static_assert(offsetof(MemoryConfigBlock4, ByteC5) == 0xC5);
static_assert(offsetof(MemoryConfigBlock4, ByteC6) == 0xC6);
static_assert(offsetof(MemoryConfigBlock4, ByteC7) == 0xC7);
static_assert(offsetof(MemoryConfigBlock4, WordC8) == 0xC8);
static_assert(offsetof(MemoryConfigBlock4, WordCC) == 0xCC);
static_assert(offsetof(MemoryConfigBlock4, WordCE) == 0xCE);
static_assert(offsetof(MemoryConfigBlock4, WordD0) == 0xD0);
static_assert(offsetof(MemoryConfigBlock4, WordD2) == 0xD2);
static_assert(offsetof(MemoryConfigBlock4, ByteD4) == 0xD4);
static_assert(offsetof(MemoryConfigBlock4, ByteD5) == 0xD5);
static_assert(offsetof(MemoryConfigBlock4, ByteD6) == 0xD6);
static_assert(offsetof(MemoryConfigBlock4, ByteEC) == 0xEC);
static_assert(offsetof(MemoryConfigBlock4, ByteED) == 0xED);
static_assert(offsetof(MemoryConfigBlock4, ByteEE) == 0xEE);
static_assert(offsetof(MemoryConfigBlock4, ByteEF) == 0xEF);
static_assert(offsetof(MemoryConfigBlock4, ByteF4) == 0xF4);

inline constexpr BitField BLOCK4_FLAGS64_BIT0 = Bit(0);
// Set by Block4Flags64Default for processors that IsEarlyProcessor does not match.
inline constexpr BitField BLOCK4_FLAGS64_BIT2 = Bit(2);
// The deciding flag is SetsBlock4Bit3 in the row: board 0x42 sets the bit and board 0x40 does not,
// although both use R_C.
inline constexpr BitField BLOCK4_FLAGS64_BIT3 = Bit(3); // set by the boards with their own Rcomp
// Can come from the host bridge check in the defaults or from a row such as 0x48; neither place
// clears it.
inline constexpr BitField BLOCK4_FLAGS64_BIT26 = Bit(26);
// Set for CPU_SIGNATURE_MOBILE only, by the block 4 defaults.
inline constexpr BitField BLOCK4_FLAGS64_BIT30 = Bit(30);

// The board's memory description that block 5 points to.
inline constexpr uint32_t SPD_IMAGE_SIZE = 512;
// 4 times 512, so 2048 bytes; the image with index i starts at i * SPD_IMAGE_SIZE.
inline constexpr uint32_t SPD_DATA_SIZE = SPD_DEVICE_COUNT * SPD_IMAGE_SIZE;
// Despite its name it also gives the number of rows of DqsMap, so both maps grow together.
inline constexpr uint32_t DQ_BYTE_MAP_ROWS = 2;
inline constexpr uint32_t DQ_BYTE_MAP_ROW_SIZE = 12;
inline constexpr uint32_t DQS_MAP_ROW_SIZE = 8;

using DqByteMap = uint8_t[DQ_BYTE_MAP_ROWS][DQ_BYTE_MAP_ROW_SIZE];
using DqsMap = uint8_t[DQ_BYTE_MAP_ROWS][DQS_MAP_ROW_SIZE];

struct [[gnu::packed]] RcompValues {
    // Bytes 0 to 5; with the five targets behind them the structure has 16 bytes and no padding.
    uint16_t Resistors[3];
    uint16_t Targets[5];
};
static_assert(sizeof(RcompValues) == 16);
// CopyRcomp copies the two arrays separately by these offsets.
static_assert(offsetof(RcompValues, Resistors) == 0 && offsetof(RcompValues, Targets) == 6);
static_assert(sizeof(DqByteMap) == 24 && sizeof(DqsMap) == 16);

// Block 5: MemoryInitCallbacks and the board memory description.
struct [[gnu::packed]] MemoryConfigBlock5 {
    ConfigBlockHeader Header;
    uint8_t Reserved06[2];
    // Stored in the block by value. The table ends at 0xB8, which leaves room for 44 function
    // pointers of four bytes.
    MemoryInitCallbacks Callbacks;
    // Keeps DebugHookFunction at 0xDC, where the memory code writes it.
    uint8_t ReservedB8[0x24];
    // Zero means that no function is registered, and DebugHook then returns without calling
    // anything.
    uint32_t DebugHookFunction; // the memory code's own; DebugHook calls it at code 0x43
    // This and the next three pointers sit four bytes apart, so the layout holds only in a 32-bit
    // build; the offset assertions reject wider pointers. Each can be null after a failed
    // allocation.
    uint8_t* SpdData;           // SPD_DATA_SIZE bytes: four SPD images
    // Points to the whole 2 by 12 array, so it must be dereferenced once before indexing a row.
    DqByteMap* DqByteMapData;
    DqsMap* DqsMapData;
    RcompValues* Rcomp;
    // Starts at BLOCK5_MEMORY_SIZE_BASE, which is 304 MiB.
    uint64_t MemorySize; // 0x13000000 plus the memory-type information's pages
    uint8_t ReservedF8[0x10];
    // Not written by LoadBlock5Defaults, so no overwrite is requested until the bit is set
    // elsewhere.
    uint32_t Flags108; // bit 0: memory-overwrite request
    uint8_t Byte10C;
    uint8_t Reserved10D[3];
};
// 272 bytes is 0x110, with the three reserved bytes after Byte10C included.
static_assert(sizeof(MemoryConfigBlock5) == 272);
static_assert(offsetof(MemoryConfigBlock5, Callbacks) == 0x08);
static_assert(offsetof(MemoryConfigBlock5, DebugHookFunction) == 0xDC);
static_assert(offsetof(MemoryConfigBlock5, SpdData) == 0xE0);
static_assert(offsetof(MemoryConfigBlock5, DqByteMapData) == 0xE4);
static_assert(offsetof(MemoryConfigBlock5, DqsMapData) == 0xE8);
static_assert(offsetof(MemoryConfigBlock5, Rcomp) == 0xEC);
static_assert(offsetof(MemoryConfigBlock5, MemorySize) == 0xF0);
static_assert(offsetof(MemoryConfigBlock5, Flags108) == 0x108);
static_assert(offsetof(MemoryConfigBlock5, Byte10C) == 0x10C);

inline constexpr BitField BLOCK5_FLAGS108_MEMORY_OVERWRITE = Bit(0);
// Block 5 +0xF0 before the memory-type information's pages are added.
inline constexpr uint64_t BLOCK5_MEMORY_SIZE_BASE = 0x13000000;

// Blocks 6 and 7: one flag word each.
struct [[gnu::packed]] MemoryConfigFlagBlock {
    ConfigBlockHeader Header;
    uint8_t Reserved06[2];
    // SetFlagBit0 turns on bit 0 as the default for both blocks and keeps the other bits.
    uint32_t Flags08;
};
static_assert(sizeof(MemoryConfigFlagBlock) == 12);
static_assert(offsetof(MemoryConfigFlagBlock, Flags08) == 0x08);
using MemoryConfigBlock6 = MemoryConfigFlagBlock;
using MemoryConfigBlock7 = MemoryConfigFlagBlock;

inline constexpr BitField FLAG_BLOCK_FLAGS08_BIT0 = Bit(0);

// Block 8: two register windows, left out when "VexelTechnologiesOptions" turns them off.
struct [[gnu::packed]] MemoryConfigBlock8 {
    ConfigBlockHeader Header;
    uint8_t Reserved06[2];
    // Has no default value in LoadBlock8Defaults, which fills in the two windows only.
    uint32_t Flags08; // see BLOCK8_FLAGS08_*
    uint32_t WindowBase0C;
    uint32_t WindowBase10;
};
static_assert(sizeof(MemoryConfigBlock8) == 20);
static_assert(offsetof(MemoryConfigBlock8, Flags08) == 0x08);
static_assert(offsetof(MemoryConfigBlock8, WindowBase0C) == 0x0C);
static_assert(offsetof(MemoryConfigBlock8, WindowBase10) == 0x10);

inline constexpr uint32_t BLOCK8_WINDOW_BASE_0C = 0xFED90000;
// Starts 0x1000, or 4 KiB, above the first window.
inline constexpr uint32_t BLOCK8_WINDOW_BASE_10 = 0xFED91000;
// The sense is inverted: a set bit means off, so a zero flag word does not turn the windows off.
inline constexpr BitField BLOCK8_FLAGS08_WINDOWS_OFF = Bit(0);
inline constexpr BitField BLOCK8_FLAGS08_BIT1 = Bit(1);

// Block 9.
struct [[gnu::packed]] MemoryConfigBlock9 {
    ConfigBlockHeader Header;
    // Uses the byte right after the header, as block 4 does, with one reserved byte before the
    // flag word.
    uint8_t Byte06;
    uint8_t Reserved07;
    // LoadConfigBlockDefaults has no case for this block, so none of its fields gets a value
    // there.
    uint32_t Flags08; // see BLOCK9_FLAGS08_*
    // Seven 16-bit fields follow one another from here to offset 0x19 without a gap.
    uint16_t Word0C;
    uint16_t Word0E;
    uint16_t Word10;
    uint16_t Word12;
    uint16_t Word14;
    uint16_t Word16;
    uint16_t Word18;
    uint8_t Byte1A;
    // The last byte, at 0x1B, closes the block at 28 bytes without trailing padding.
    uint8_t Byte1B;
};
static_assert(sizeof(MemoryConfigBlock9) == 28);
static_assert(offsetof(MemoryConfigBlock9, Byte06) == 0x06);
static_assert(offsetof(MemoryConfigBlock9, Flags08) == 0x08);
static_assert(offsetof(MemoryConfigBlock9, Word0C) == 0x0C);
static_assert(offsetof(MemoryConfigBlock9, Word0E) == 0x0E);
static_assert(offsetof(MemoryConfigBlock9, Word10) == 0x10);
static_assert(offsetof(MemoryConfigBlock9, Word12) == 0x12);
static_assert(offsetof(MemoryConfigBlock9, Word14) == 0x14);
static_assert(offsetof(MemoryConfigBlock9, Word16) == 0x16);
static_assert(offsetof(MemoryConfigBlock9, Word18) == 0x18);
static_assert(offsetof(MemoryConfigBlock9, Byte1A) == 0x1A);
static_assert(offsetof(MemoryConfigBlock9, Byte1B) == 0x1B);

// The three named bits have the values 1, 2 and 4 in Flags08; the bits above them have no name
// here.
inline constexpr BitField BLOCK9_FLAGS08_BIT0 = Bit(0);
inline constexpr BitField BLOCK9_FLAGS08_BIT1 = Bit(1);
inline constexpr BitField BLOCK9_FLAGS08_BIT2 = Bit(2);
