/*
 * Fills the configuration blocks of an existing memory policy in place from a settings record,
 * firmware variables, the board id and the processor identity. UpdateMemoryPolicyFrom drives
 * everything: it looks the blocks up, attaches variable data, writes the fixed values of block 0,
 * and then runs the per-block helpers if the platform information can be read. Several helpers
 * change different bits of the same word, so each starts from the stored word and their order
 * matters. One answer from the optional override gate decides both the block 4 overrides and block
 * 9, which are applied as a group or cleared.
 */
#include "memory/MemoryConfiguration.h"

#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "core/VariableRead.h"
#include "identification/PlatformInfo.h"
#include "memory/BoardMemoryTables.h"
#include "memory/MemoryVariables.h"
#include "memory/ProcessorConditions.h"
#include "pi/Guids.h"

namespace {

// Handed to the gate's start call just before the block 4 overrides are written.
constexpr uint32_t OVERRIDE_GATE_START_ARGUMENT = 60;
constexpr uint32_t BLOCK0_SIZE24 = 0x02000000;
constexpr uint32_t BLOCK0_SIZE2C = 0x00400000;
constexpr uint32_t BLOCK2_WORD10 = 0xDF000000;

// The digit in each name is the id given to Find. The helpers write through these pointers and
// nothing is copied back afterwards, so they have to point at the policy's own storage.
struct Blocks {
    MemoryConfigBlock0* b0;
    MemoryConfigBlock1* b1;
    MemoryConfigBlock2* b2;
    MemoryConfigBlock4* b4;
    MemoryConfigBlock5* b5;
    MemoryConfigBlock7* b7;
    MemoryConfigBlock8* b8;
    MemoryConfigBlock9* b9;
};

// The cast from void* checks nothing, so the template argument and the id must name the same
// block; a mismatched pair compiles and then writes fields at the wrong offsets.
template <typename Block>
Block* Find(const MemoryPolicy* policy, uint16_t id) {
    void* block = nullptr;
    // A record made by CreateMemoryPolicy holds every block looked up here.
    (void)GetConfigBlock(policy, id, &block);
    return static_cast<Block*>(block);
}

// A one-bit setting and the bit of its word it goes into.
struct BitSetting {
    // A pointer to member names a field without naming a record; PutBits joins it to the settings
    // it was given. Only uint8_t fields of MemorySettings fit.
    uint8_t MemorySettings::*setting;
    uint8_t bit;
};

// Bit 13 has no entry, so PutBits leaves that bit of Flags48 as it found it.
constexpr BitSetting BLOCK4_FLAGS48_SETTINGS[] = {
    {&MemorySettings::MemB4At48Bit0, 0},   {&MemorySettings::MemB4At48Bit1, 1},
    {&MemorySettings::MemB4At48Bit2, 2},   {&MemorySettings::MemB4At48Bit3, 3},
    {&MemorySettings::MemB4At48Bit4, 4},   {&MemorySettings::MemB4At48Bit5, 5},
    {&MemorySettings::MemB4At48Bit6, 6},   {&MemorySettings::MemB4At48Bit7, 7},
    {&MemorySettings::MemB4At48Bit8, 8},   {&MemorySettings::MemB4At48Bit9, 9},
    {&MemorySettings::MemB4At48Bit10, 10}, {&MemorySettings::MemB4At48Bit11, 11},
    {&MemorySettings::MemB4At48Bit12, 12}, {&MemorySettings::MemB4At48Bit14, 14},
    {&MemorySettings::MemB4At48Bit15, 15}, {&MemorySettings::MemB4At48Bit16, 16},
    {&MemorySettings::MemB4At48Bit17, 17}, {&MemorySettings::MemB4At48Bit18, 18},
    {&MemorySettings::MemB4At48Bit19, 19}, {&MemorySettings::MemB4At48Bit20, 20},
    {&MemorySettings::MemB4At48Bit21, 21}, {&MemorySettings::MemB4At48Bit22, 22},
    {&MemorySettings::MemB4At48Bit23, 23}, {&MemorySettings::MemB4At48Bit24, 24},
    {&MemorySettings::MemB4At48Bit25, 25}, {&MemorySettings::MemB4At48Bit26, 26},
    {&MemorySettings::MemB4At48Bit27, 27}, {&MemorySettings::MemB4At48Bit28, 28},
    {&MemorySettings::MemB4At48Bit29, 29}, {&MemorySettings::MemB4At48Bit30, 30},
    {&MemorySettings::MemB4At48Bit31, 31},
};
// 32 bits less bit 13 gives 31 rows. This catches a lost or added row, but not a row with the
// wrong bit number.
static_assert(sizeof(BLOCK4_FLAGS48_SETTINGS) / sizeof(BitSetting) == 31);

// Bit 2 comes from one of two settings by processor and is not in this table.
constexpr BitSetting BLOCK4_FLAGS64_SETTINGS[] = {
    {&MemorySettings::MemB4At64Bit1, 1},   {&MemorySettings::MemB4At64Bit8, 8},
    {&MemorySettings::MemB4At64Bit9, 9},   {&MemorySettings::MemB4At64Bit10, 10},
    {&MemorySettings::MemB4At64Bit11, 11}, {&MemorySettings::MemB4At64Bit12, 12},
    {&MemorySettings::MemB4At64Bit13, 13}, {&MemorySettings::MemB4At64Bit14, 14},
    {&MemorySettings::MemB4At64Bit17, 17}, {&MemorySettings::MemB4At64Bit18, 18},
    {&MemorySettings::MemB4At64Bit19, 19}, {&MemorySettings::MemB4At64Bit20, 20},
    {&MemorySettings::MemB4At64Bit21, 21}, {&MemorySettings::MemB4At64Bit22, 22},
    {&MemorySettings::MemB4At64Bit23, 23}, {&MemorySettings::MemB4At64Bit28, 28},
    {&MemorySettings::MemB4At64Bit29, 29},
};

// Covers bits 1 to 6; bit 0 and the bits from 7 up keep their stored values.
constexpr BitSetting BLOCK4_FLAGS68_SETTINGS[] = {
    {&MemorySettings::MemB4At68Bit1, 1}, {&MemorySettings::MemB4At68Bit2, 2},
    {&MemorySettings::MemB4At68Bit3, 3}, {&MemorySettings::MemB4At68Bit4, 4},
    {&MemorySettings::MemB4At68Bit5, 5}, {&MemorySettings::MemB4At68Bit6, 6},
};

// Folds the table into the word one entry at a time; bits without an entry pass through. With the
// Flags48 table, all settings 1 and a starting word of 0, the result is 0xFFFFDFFF, because bit 13
// is not listed.
template <size_t N>
uint32_t PutBits(uint32_t word, const BitSetting (&table)[N], const MemorySettings& settings) {
    for (const BitSetting& entry : table) {
        word = Bit(entry.bit).Put(word, settings.*entry.setting);
    }
    return word;
}

// Turns a magnitude and a sign flag into 16-bit two's complement: 50 with flag 1 becomes 0xFFCE,
// and 0 stays 0. Only a flag of exactly 1 negates. A magnitude above 0x8000 wraps when negated, so
// 0x8001 becomes 0x7FFF, which reads as positive.
uint16_t Signed16(uint16_t magnitude, uint8_t negative) {
    return negative == 1 ? static_cast<uint16_t>(0u - magnitude) : magnitude;
}

// Runs before the platform lookup, so these values are set even when no platform information is
// found.
void UpdateBlock0Windows(MemoryConfigBlock0* b0, const MemorySettings& s) {
    b0->Flags38 = BLOCK0_FLAGS38_BIT7.Put(b0->Flags38, 1);
    // Has to come before ApplyBoardMemoryDescription, which is given the same block later; in the
    // reverse order this would wipe anything stored here by that call.
    b0->BoardClass = 0;
    // The two tests differ: the first setting counts only when it is exactly 1, the second for any
    // nonzero value. With 2 and 0, for example, Size2C keeps its earlier value.
    if (s.MemB0At2C == 1 || s.MemB4At42 != 0) {
        b0->Size2C = BLOCK0_SIZE2C;
    }
    b0->MchBase = BLOCK0_MCH_BASE;
    b0->WindowBase14 = BLOCK0_WINDOW_BASE_14;
    b0->WindowBase18 = BLOCK0_WINDOW_BASE_18;
    b0->WindowBase28 = BLOCK0_WINDOW_BASE_28;
    b0->SmbusIoBase = BLOCK0_SMBUS_IO_BASE;
    b0->Size24 = BLOCK0_SIZE24;
}

// Flags08 is built up in a local and stored once at the end, so bits not named here survive from
// the stored word.
void UpdateBlock2(MemoryConfigBlock2* b2, const MemorySettings& s) {
    uint32_t flags = BLOCK2_FLAGS08_BYTE0A.Put(b2->Flags08, s.MemB2At0A);
    flags = BLOCK2_FLAGS08_BITS7_TO_8.Put(flags, s.MemB2At08Bits7To8);
    flags = BLOCK2_FLAGS08_BITS4_TO_6.Put(flags, s.MemB2At08Bits4To6);
    flags = BLOCK2_FLAGS08_BITS9_TO_15.Put(flags, s.MemB2At08Bits9To15);
    b2->Word0C = s.MemB2At0C;
    b2->Word10 = BLOCK2_WORD10;
    flags = BLOCK2_FLAGS08_BIT3.Put(flags, s.MemB2At08Bit3);
    // Bits 24 to 26 are fixed here and have no setting behind them.
    flags = BLOCK2_FLAGS08_BIT24.Put(flags, 1);
    flags = BLOCK2_FLAGS08_BIT25.Put(flags, 1);
    flags = BLOCK2_FLAGS08_BIT26.Put(flags, 0);
    b2->Flags08 = flags;
}

void UpdateBlock1(MemoryConfigBlock1* b1, uint16_t boardId, const MemorySettings& s) {
    b1->Byte7C = s.MemB1At7C;
    uint32_t flags = BLOCK1_FLAGS0C_BIT3.Put(b1->Flags0C, s.MemB1At0CBit3);
    flags = BLOCK1_FLAGS0C_BIT4.Put(flags, s.MemB1At0CBit4);
    flags = BLOCK1_FLAGS0C_BIT5.Put(flags, s.MemB1At0CBit5);
    b1->Flags0C = BLOCK1_FLAGS0C_BIT28.Put(flags, s.MemB1At0CBit28);
    b1->PciePowerManagement = PciePowerManagementValue();
    // The lengths in this run of copies come from the destination arrays, so each source array in
    // the settings must be at least as long as its destination.
    MemCopy(b1->Bytes14, s.MemB1At14, sizeof(b1->Bytes14));
    MemCopy(b1->Bytes18, s.MemB1At18, sizeof(b1->Bytes18));
    MemCopy(b1->Bytes1C, s.MemB1At1C, sizeof(b1->Bytes1C));
    MemCopy(b1->Bytes24, s.MemB1At24, sizeof(b1->Bytes24));
    MemCopy(b1->Bytes56, s.MemB1At56, sizeof(b1->Bytes56));
    MemCopy(b1->Bytes80, s.MemB1At80, sizeof(b1->Bytes80));
    MemCopy(b1->Bytes8B, s.MemB1At8B, sizeof(b1->Bytes8B));
    MemCopy(b1->Bytes88, s.MemB1At88, sizeof(b1->Bytes88));
    b1->Words8E[0] = s.MemB1At8E[0];
    b1->Words8E[1] = s.MemB1At8E[1];
    b1->Words8E[2] = s.MemB1At8E[2];
    // Comes after the copies from the settings, so where the board profile writes one of the same
    // fields, the profile wins.
    ApplyBoardBlock1Profile(boardId, s.MemB1At78, b1);
    // Placed after the board profile so that the bit ends up 0 whatever the profile did to
    // Flags74.
    b1->Flags74 = BLOCK1_FLAGS74_BIT0.Put(b1->Flags74, 0);
}

// These fields do not depend on the override gate; they are written whether the override group is
// applied or cleared.
void UpdateBlock4Always(MemoryConfigBlock4* b4, const MemorySettings& s) {
    b4->Byte06 = s.MemB4At06;
    b4->Flags08 = Bit(0).Put(b4->Flags08, s.MemB4At08Bit0);
    b4->ByteC7 = s.MemB4AtC7;
    b4->WordCE = s.MemB4AtCE;
    b4->ByteD4 = s.MemB4AtD4;
    b4->WordD0 = s.MemB4AtD0;
    b4->WordD2 = s.MemB4AtD2;
    // The value passes through only while block 9's enable setting is nonzero; otherwise 0 is
    // stored. UpdateBlock4Overrides tests the MemB4At0C setting itself, not this field.
    b4->Word0C = s.MemB9At08Bit0 != 0 ? s.MemB4At0C : 0;
}

// Applies the override group as a whole or clears it, so values from an earlier state of the
// policy do not mix with new ones. The group is applied only when MemB4At0C is exactly 1 and the
// gate does not block; a setting of 2 takes the clearing path.
void UpdateBlock4Overrides(MemoryConfigBlock4* b4, const MemorySettings& s,
                           const OverrideGatePpi* gate, uint8_t blocked) {
    if (s.MemB4At0C == 1 && blocked == 0) {
        // The gate is told before the first override is stored, and only on the path that applies
        // them. Without a gate the overrides still go in.
        if (gate != nullptr) {
            gate->OverrideGateStart(OVERRIDE_GATE_START_ARGUMENT);
        }
        b4->Word32 = s.MemB4At32;
        // The setting is one higher than the stored value, which leaves 0 free to mean "not
        // given": 1 stores 0 and 3 stores 2. For 0, Byte50 keeps its value and Byte51 is cleared.
        if (s.MemB4At50 != 0) {
            b4->Byte50 = static_cast<uint8_t>(s.MemB4At50 - 1);
            b4->Byte51 = s.MemB4At51;
        } else {
            b4->Byte51 = 0;
        }
        b4->Flags64 = BLOCK4_FLAGS64_BIT0.Put(b4->Flags64, s.MemB4At64Bit0);
        b4->Word12 = s.MemB4At12;
        b4->Word2A = s.MemB4At2A;
        b4->Word28 = s.MemB4At28;
        b4->Word1A = s.MemB4At1A;
        b4->Word14 = s.MemB4At14;
        b4->Word2C = s.MemB4At2C;
        b4->Word1E = s.MemB4At1E;
        b4->Word20 = s.MemB4At20;
        b4->Word24 = s.MemB4At24;
        b4->Word1C = s.MemB4At1C;
        b4->Word22 = s.MemB4At22;
        b4->Byte2E = s.MemB4At2E;
        return;
    }
    // Not applied: the group is cleared, each 32-bit word at +0x12, +0x1A, +0x1E, +0x22 and
    // +0x28 taking two of the 16-bit fields; +0x50 keeps its value.
    b4->Word32 = 0;
    b4->Word2C = 0;
    b4->Byte51 = 0;
    b4->Flags64 = BLOCK4_FLAGS64_BIT0.Put(b4->Flags64, 0);
    b4->Word12 = b4->Word14 = 0;
    b4->Word1A = b4->Word1C = 0;
    b4->Word1E = b4->Word20 = 0;
    b4->Word22 = b4->Word24 = 0;
    b4->Word28 = b4->Word2A = 0;
    b4->Byte2E = 0;
}

// Runs after the override step, whichever way that went. Bits 0, 2 and 3 of Flags34 come from the
// PCH settings, the rest of the block from the memory settings and values computed from them.
void UpdateBlock4Remaining(MemoryConfigBlock4* b4, const MemorySettings& s, const PchSettings& pch,
                           ProcessorIdentity cpu) {
    uint32_t flags34 = Bit(0).Put(b4->Flags34, pch.SharedOptionA);
    flags34 = Bit(1).Put(flags34, s.MemB4At34Bit1);
    flags34 = Bit(2).Put(flags34, pch.SharedOptionC);
    flags34 = Bit(3).Put(flags34, pch.SharedOptionD);
    b4->Flags34 = Bit(4).Put(flags34, s.MemB4At34Bit4);
    b4->Byte38 = s.MemB4At38;
    b4->Byte39 = s.MemB4At39;
    b4->Flags3C = Bit(0).Put(b4->Flags3C, s.MemB4At3CBit0);
    b4->Flags3C = Bit(1).Put(b4->Flags3C, s.MemB4At3CBit1);
    b4->Byte41 = s.MemB4At41;
    b4->Byte42 = s.MemB4At42;
    b4->Byte43 = s.MemB4At43;
    b4->Byte44 = s.MemB4At44;
    b4->Flags48 = PutBits(b4->Flags48, BLOCK4_FLAGS48_SETTINGS, s);
    b4->Flags54 = Bit(0).Put(b4->Flags54, s.MemB4At54Bit0);
    b4->Byte59 = s.MemB4At59;
    b4->Word5A = s.MemB4At5A;
    b4->Byte5C = s.MemB4At5C;
    b4->Byte5D = s.MemB4At5D;
    b4->Byte5E = s.MemB4At5E;
    b4->Byte5F = s.MemB4At5F;
    // Starts from the stored word, and the table has no entry for bit 0, so the choice
    // UpdateBlock4Overrides made for that bit is kept.
    uint32_t flags64 = PutBits(b4->Flags64, BLOCK4_FLAGS64_SETTINGS, s);
    b4->Flags64 = BLOCK4_FLAGS64_BIT2.Put(flags64, IsEarlyProcessor(cpu) ? s.MemB4At64Bit2Early
                                                                         : s.MemB4At64Bit2);
    b4->Flags68 = PutBits(b4->Flags68, BLOCK4_FLAGS68_SETTINGS, s);
    b4->Byte6E = s.MemB4At6E;
    b4->Byte6F = s.MemB4At6F;
    b4->Byte70 = s.MemB4At70;
    b4->Byte71 = s.MemB4At71;
    b4->Word72 = s.MemB4At72;
    b4->Word74 = s.MemB4At74;
    MemCopy(b4->Bytes76, s.MemB4At76, sizeof(b4->Bytes76));
    b4->Word9A = s.MemB4At9A;
    b4->Byte9D = s.MemB4At9D;
    b4->Byte9E = s.MemB4At9E;
    b4->ByteC5 = s.MemB4AtC5;
    b4->WordC8 = s.MemB4AtC8;
    b4->WordCC = s.MemB4AtCC;
    b4->ByteD5 = s.MemB4AtD5;
    b4->ByteD6 = s.MemB4AtD6;
    b4->ByteEC = s.MemB4AtEC;
    b4->ByteED = s.MemB4AtED;
    b4->ByteEE = s.MemB4AtEE;
    b4->ByteEF = s.MemB4AtEF;
    b4->ByteF4 = s.MemB4AtF4;
    // Computed fields.
    b4->MessageLevel = MemoryMessageLevel(s.MemDebugMessageMask);
    b4->ClockHz = MemoryClockHz(s.MemB4At60);
    b4->Word10 = s.MemB4At10;
}

// Works like the block 4 overrides: the group is applied when the enable bit is set and the gate
// does not block, and is cleared otherwise. The choices are made on the flag bits as put into the
// word, so the flags and the fields they select agree.
void UpdateBlock9(MemoryConfigBlock9* b9, const MemorySettings& s, uint8_t blocked) {
    uint32_t flags = BLOCK9_FLAGS08_BIT0.Put(b9->Flags08, s.MemB9At08Bit0);
    if (BLOCK9_FLAGS08_BIT0.Get(flags) != 0 && blocked == 0) {
        b9->Word18 = Signed16(s.MemB9At18, s.MemB9At18Negative);
        b9->Byte06 = s.MemB9At06;
        flags = BLOCK9_FLAGS08_BIT1.Put(flags, s.MemB9At08Bit1);
        // Bit 1 picks which of two fields carries a value, and the other is zeroed. With the bit
        // set and MemB9At0E at 1200, Word0E becomes 1200 and Word10 becomes 0. Bit 2 does the same
        // for Word14 and Word16.
        if (BLOCK9_FLAGS08_BIT1.Get(flags) != 0) {
            b9->Word0E = s.MemB9At0E;
            b9->Word10 = 0;
        } else {
            b9->Word0E = 0;
            b9->Word10 = s.MemB9At10;
        }
        b9->Word0C = Signed16(s.MemB9At0C, s.MemB9At0CNegative);
        b9->Byte1B = s.MemB9At1B;
        flags = BLOCK9_FLAGS08_BIT2.Put(flags, s.MemB9At08Bit2);
        if (BLOCK9_FLAGS08_BIT2.Get(flags) != 0) {
            b9->Word14 = s.MemB9At14;
            b9->Word16 = 0;
        } else {
            b9->Word14 = 0;
            b9->Word16 = s.MemB9At16;
        }
        b9->Word12 = Signed16(s.MemB9At12, s.MemB9At12Negative);
        b9->Byte1A = s.MemB9At1A;
        b9->Flags08 = flags;
        return;
    }
    // The enable bit may already be set in the local word when the gate blocks, so it is cleared
    // again here before the word is stored. Byte1A and Byte1B keep their values on this path.
    flags = BLOCK9_FLAGS08_BIT0.Put(flags, 0);
    flags = BLOCK9_FLAGS08_BIT1.Put(flags, 0);
    b9->Flags08 = BLOCK9_FLAGS08_BIT2.Put(flags, 0);
    b9->Byte06 = 0;
    b9->Word0C = b9->Word0E = b9->Word10 = b9->Word12 = 0;
    b9->Word14 = b9->Word16 = b9->Word18 = 0;
}

// The second change to Flags38, after UpdateBlock0Windows; it starts from the stored word so that
// bits set earlier are carried over. The processor stepping decides which setting supplies bits 8
// to 9.
void UpdateBlock0Last(MemoryConfigBlock0* b0, const MemorySettings& s, ProcessorIdentity cpu) {
    uint32_t flags = BLOCK0_FLAGS38_BITS8_TO_9.Put(
        b0->Flags38, IsMobileStepping2(cpu) ? s.MemB0At38Bits8To9Stepping2 : s.MemB0At38Bits8To9);
    flags = BLOCK0_FLAGS38_BIT2.Put(flags, s.MemB0At38Bit2);
    b0->Flags38 = BLOCK0_FLAGS38_BIT4.Put(flags, s.MemB0At38Bit4);
}

} // namespace

StatusCode UpdateMemoryPolicy(MemoryPolicy* policy) {
    return UpdateMemoryPolicyFrom(policy, PlatformConfigDefaults);
}

// The policy must hold all eight blocks looked up below, since their pointers are used without a
// check. Missing variables services, gate or platform information do not change the result, which
// is STATUS_SUCCESS on every path.
StatusCode UpdateMemoryPolicyFrom(MemoryPolicy* policy, const PlatformConfig& config) {
    const MemorySettings& s = config.Memory;
    const ProcessorIdentity cpu = ReadProcessorIdentity();
    Blocks b{};
    b.b0 = Find<MemoryConfigBlock0>(policy, 0);
    b.b2 = Find<MemoryConfigBlock2>(policy, 2);
    b.b4 = Find<MemoryConfigBlock4>(policy, 4);
    b.b1 = Find<MemoryConfigBlock1>(policy, 1);
    b.b9 = Find<MemoryConfigBlock9>(policy, 9);
    b.b5 = Find<MemoryConfigBlock5>(policy, 5);
    b.b8 = Find<MemoryConfigBlock8>(policy, 8);
    b.b7 = Find<MemoryConfigBlock7>(policy, 7);

    const ReadOnlyVariable2Ppi* variables = LocateReadOnlyVariablePpi();
    void* gatePpi = nullptr;
    // The gate is optional. When it is not found the pointer is null, which later counts as not
    // blocked and skips the start call.
    const OverrideGatePpi* gate = StatusIsError(PeiLocatePpi(&OVERRIDE_GATE_PPI_GUID, &gatePpi))
                                      ? nullptr
                                      : static_cast<const OverrideGatePpi*>(gatePpi);

    // The block stores the address of the pool copy as an integer. No other reference is kept
    // here, so the copy has to stay allocated for as long as the policy is used.
    b.b0->MemoryConfigData = reinterpret_cast<uintptr_t>(
        CopyVariableToPool(variables, u"MemoryConfig", &MEMORY_CONFIG_VARIABLE_GUID));
    b.b1->SaPegData = reinterpret_cast<uintptr_t>(
        CopyVariableToPool(variables, u"SaPegData", &SA_PEG_DATA_VARIABLE_GUID));
    ReadS3MemoryVariable(variables, b.b0);

    UpdateBlock0Windows(b.b0, s);
    ApplyMemoryOverwriteRequest(b.b5);

    PlatformInfo* platform = nullptr;
    // Without platform information, blocks 2, 4, 7, 8 and 9 are left untouched and block 1
    // receives only its variable data.
    if (!StatusIsError(GetPlatformInfo(&platform))) {
        const uint16_t boardId = platform->BoardId;
        // The board description goes first, so the settings written below replace its values
        // wherever both touch the same field.
        ApplyBoardMemoryDescription(boardId, b.b0, b.b4, b.b5);
        b.b4->ByteC4 = 0xAA;
        UpdateBlock2(b.b2, s);
        ApplyVexelTechnologiesOptions(variables, s.MemB8At08Bit1, b.b8);
        UpdateBlock1(b.b1, boardId, s);
        UpdateBlock4Always(b.b4, s);
        // Asked once, before the gate's start call, and the answer is reused for block 9, so both
        // groups follow the same decision.
        const uint8_t blocked = gate != nullptr ? gate->OverrideGateBlocked() : 0;
        UpdateBlock4Overrides(b.b4, s, gate, blocked);
        UpdateBlock4Remaining(b.b4, s, config.Pch, cpu);
        b.b0->SizeLimitMib = MemorySizeLimit(s.MemB0At44);
        UpdateBlock9(b.b9, s, blocked);
        b.b7->Flags08 = FLAG_BLOCK_FLAGS08_BIT0.Put(b.b7->Flags08, s.MemB7At08Bit0);
        UpdateBlock0Last(b.b0, s, cpu);
    }

    // Stands outside the platform check, so it runs either way, after the other calls here that
    // are given block 5.
    PublishMemoryTypeInformation(variables, b.b5);
    return STATUS_SUCCESS;
}
