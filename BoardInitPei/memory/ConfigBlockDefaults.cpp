// The defaults every config block receives when the policy is created. Blocks 0, 1 and 4 depend
// on the processor (each reads CPUID leaf 1 itself) and block 4 also on the host bridge.
#include "core/Arithmetic.h"
#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "memory/BoardMemoryTables.h"
#include "memory/BuiltinSpdImage.h"
#include "memory/MemoryPolicy.h"
#include "memory/ProcessorConditions.h"
#include "memory/SmbusServices.h"

namespace {

// Bits 0, 2, 3, 26 and 30 are clear in this value; Block4Flags64Default adds 2, 26 and 30 as the
// hardware requires.
constexpr uint32_t BLOCK4_FLAGS64_BASE = 0xA3606230;

// Fields not assigned here, such as the SPD addresses and the board class, keep what the block
// held; ApplyBoardMemoryDescription supplies those two.
void LoadBlock0Defaults(MemoryConfigBlock0* block) {
    const ProcessorIdentity cpu = ReadProcessorIdentity();
    block->MchBase = BLOCK0_MCH_BASE;
    block->WindowBase14 = BLOCK0_WINDOW_BASE_14;
    block->WindowBase18 = BLOCK0_WINDOW_BASE_18;
    block->SmbusIoBase = BLOCK0_SMBUS_IO_BASE;
    block->WindowBase20 = 0xFED84000;
    block->Size24 = 0x00400000;
    block->WindowBase28 = BLOCK0_WINDOW_BASE_28;
    block->Word34 = 300;
    block->Word36 = 100;
    // The value 2 in bits 9 to 8 makes the word 0x200; a processor matching IsMobileStepping2 gets
    // 0 instead.
    block->Flags38 = IsMobileStepping2(cpu) ? 0 : BLOCK0_FLAGS38_BITS8_TO_9.Put(0u, 2);
    block->Byte3C = 1;
    // The low half 0x8086 is the vendor id and the high half 0x2015 the device id.
    block->PciVendorDevice = 0x20158086;
    block->Word5C = 0x80000000;
    block->Word60 = 0xC0000000;
}

// Word6C and Byte78 are provisional, since ApplyBoardBlock1Profile overwrites both from the
// board's row.
void LoadBlock1Defaults(MemoryConfigBlock1* block) {
    const ProcessorIdentity cpu = ReadProcessorIdentity();
    block->Flags08 = Block1Flags08Default(cpu);
    block->Flags0C = 0x09200AB8;
    MemFill(block->Bytes14, sizeof(block->Bytes14), 4);
    MemFill(block->Bytes18, sizeof(block->Bytes18), 7);
    MemFill(block->Bytes1C, sizeof(block->Bytes1C), 2);
    block->PciePowerManagement = 2;
    MemFill(block->Bytes24, sizeof(block->Bytes24), 3);
    MemFill(block->Bytes26, sizeof(block->Bytes26), 7);
    MemFill(block->Bytes36, sizeof(block->Bytes36), 7);
    MemFill(block->Bytes46, sizeof(block->Bytes46), 2);
    block->Word5E = 3000;
    block->Word60 = 2;
    block->Word62 = 10000;
    block->Word64 = 2;
    block->Word6C = 0x01050016;
    block->Byte78 = 1;
    block->Byte7C = 1;
    MemFill(block->Bytes80, sizeof(block->Bytes80), 1);
    MemFill(block->Bytes83, sizeof(block->Bytes83), 0xFF);
    MemFill(block->Bytes88, sizeof(block->Bytes88), 75);
    block->Words8E[0] = 1;
    block->Words8E[1] = 2;
    block->Words8E[2] = 3;
}

void LoadBlock2Defaults(MemoryConfigBlock2* block) {
    // Split by the BLOCK2_FLAGS08 fields, this is bit 3 = 1, bits 4 to 6 = 3, bits 7 to 8 = 2,
    // bits 9 to 15 = 1, byte 0x0A = 1, bits 24 and 25 = 1 and bit 26 = 0.
    block->Flags08 = 0x1301033F;
    block->Word0C = 3;
    block->Word10 = 0xDF000000;
    block->Word20 = 0xC0000000;
}

void LoadBlock3Defaults(MemoryConfigBlock3* block) {
    block->Word44 = 0;
    block->Word5C = 0;
    block->Word74 = 0;
}

// The three conditions are independent and each only adds a bit. With bits 2 and 26 added but not
// 30, for example, the result is 0xA7606234.
uint32_t Block4Flags64Default(ProcessorIdentity cpu, uint16_t hostBridgeDeviceId) {
    uint32_t flags = BLOCK4_FLAGS64_BASE;
    if (cpu.Signature == CPU_SIGNATURE_MOBILE) {
        flags = BLOCK4_FLAGS64_BIT30.Put(flags, 1);
    }
    if (!IsEarlyProcessor(cpu)) {
        flags = BLOCK4_FLAGS64_BIT2.Put(flags, 1);
    }
    if (HostBridgeTakesBlock4Bit26(hostBridgeDeviceId)) {
        flags = BLOCK4_FLAGS64_BIT26.Put(flags, 1);
    }
    return flags;
}

void LoadBlock4Defaults(MemoryConfigBlock4* block) {
    const ProcessorIdentity cpu = ReadProcessorIdentity();
    const uint16_t hostBridgeDeviceId = ReadHostBridgeDeviceId();
    block->Flags08 = 1;
    block->Flags34 = 1;
    block->Flags3C = 3;
    block->Byte41 = 1;
    block->Byte43 = 4;
    block->Byte44 = 12;
    block->Flags48 = 0x73FFDFFE;
    block->Byte58 = 7;
    block->Word5A = 0x30C8;
    block->Byte5C = 2;
    block->Byte5D = 3;
    block->ClockHz = 100000000;
    // Not final: the board's row can still add bits 3 and 26 through ApplyBoardMemoryDescription.
    block->Flags64 = Block4Flags64Default(cpu, hostBridgeDeviceId);
    block->Flags68 = 0x5C;
    block->Byte6C = 0xFF;
    // Fills the first 16 of the array's 36 bytes; the other 20 keep what the block held.
    MemFill(block->Bytes76, 16, 0xFF);
    block->Word9A = 512;
    block->Byte9D = 0x30;
    block->Byte9E = 0x40;
    block->WordC0 = 0x0CFC0CF8;
    block->ByteC4 = 0xAA;
    block->ByteC5 = 7;
    block->ByteC7 = 3;
    block->WordC8 = 800;
    block->WordCC = 280;
    block->WordD0 = 26;
    block->WordD2 = 11;
    block->ByteD5 = 0;
    block->ByteD6 = 11;
    block->ByteED = 1;
    block->ByteEE = 2;
    block->ByteEF = 2;
    block->ByteF4 = 1;
}

constexpr MemoryInitCallbacks MEMORY_INIT_CALLBACKS = {
    IoRead8,
    IoRead16,
    IoRead32,
    IoWrite8,
    IoWrite16,
    IoWrite32,
    MmioRead8,
    MmioRead16,
    MmioRead32,
    MmioRead64,
    MmioWrite8,
    MmioWrite16,
    MmioWrite32,
    MmioWrite64,
    SmbusReadByte,
    SmbusReadWord,
    SmbusWriteByte,
    SmbusWriteWord,
    PciCf8Address,
    PciExpressOffset,
    GetRtcTime,
    GetElapsedMilliseconds,
    MemCopy,
    SetMem8,
    SetMem16,
    SetMem32,
    ShiftLeft64,
    ShiftRight64,
    Mul64x32,
    Div64x64Rem,
    ReadSpd,
    RandomNumber32,
    MailboxRead,
    MailboxWrite,
    ReturnSecondArgument,
    ReturnThirdArgument,
    DebugHook,
    ReportCheckpoint,
    DebugPrint,
    CmosRead,
    ReadMsr64,
    WriteMsr64,
    IoDelay,
    SetDramResetLevel,
};

// All four buffers are allocated before any content is written, so a caller that gets
// STATUS_OUT_OF_RESOURCES finds no default data in them. Buffers obtained before the failure stay
// allocated and referenced by the block.
StatusCode LoadBlock5Defaults(MemoryConfigBlock5* block) {
    // Each buffer's address is stored as soon as it is allocated; the first failure ends the
    // defaults with the later buffers and the service table still zero.
    block->SpdData = static_cast<uint8_t*>(AllocateZeroPool(SPD_DATA_SIZE));
    if (block->SpdData == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    block->DqByteMapData = static_cast<DqByteMap*>(AllocateZeroPool(sizeof(DqByteMap)));
    if (block->DqByteMapData == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    block->DqsMapData = static_cast<DqsMap*>(AllocateZeroPool(sizeof(DqsMap)));
    if (block->DqsMapData == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    block->Rcomp = static_cast<RcompValues*>(AllocateZeroPool(sizeof(RcompValues)));
    if (block->Rcomp == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    // Copies the function pointers themselves into the block, so the memory code calls these
    // services through the block without needing the constant table.
    block->Callbacks = MEMORY_INIT_CALLBACKS;
    block->MemorySize = BLOCK5_MEMORY_SIZE_BASE;
    block->Byte10C = 3;
    // These four buffers start with the default board description. ApplyBoardMemoryDescription
    // later replaces only the parts for which the board's row has its own table.
    CopyRcomp(block->Rcomp, DEFAULT_RCOMP);
    // The image fills 128 bytes of a 512-byte area; the rest stays zero from the zeroed pool.
    MemCopy(block->SpdData, BUILTIN_SPD_IMAGE.Bytes, BUILTIN_SPD_IMAGE_SIZE);
    // Area 2 starts at byte 1024. Areas 1 and 3 are left all zero.
    MemCopy(block->SpdData + 2 * SPD_IMAGE_SIZE, BUILTIN_SPD_IMAGE.Bytes, BUILTIN_SPD_IMAGE_SIZE);
    MemCopy(block->DqByteMapData, DEFAULT_DQ_BYTE_MAP, sizeof(DqByteMap));
    MemCopy(block->DqsMapData, DEFAULT_DQS_MAP, sizeof(DqsMap));
    return STATUS_SUCCESS;
}

// Changes bit 0 alone and keeps the rest of the flag word, unlike the loaders that assign whole
// words.
void SetFlagBit0(MemoryConfigFlagBlock* block) {
    block->Flags08 = FLAG_BLOCK_FLAGS08_BIT0.Put(block->Flags08, 1);
}

// Leaves Flags08 untouched, so the bit that turns the windows off is not decided here.
void LoadBlock8Defaults(MemoryConfigBlock8* block) {
    block->WindowBase0C = BLOCK8_WINDOW_BASE_0C;
    block->WindowBase10 = BLOCK8_WINDOW_BASE_10;
}

} // namespace

// The id alone selects the type the pointer is cast to, so it must match the block really passed
// in, or fields are written at the wrong offsets or past its end.
StatusCode LoadConfigBlockDefaults(void* block, uint16_t id) {
    switch (id) {
    case 0:
        LoadBlock0Defaults(static_cast<MemoryConfigBlock0*>(block));
        return STATUS_SUCCESS;
    case 1:
        LoadBlock1Defaults(static_cast<MemoryConfigBlock1*>(block));
        return STATUS_SUCCESS;
    case 2:
        LoadBlock2Defaults(static_cast<MemoryConfigBlock2*>(block));
        return STATUS_SUCCESS;
    case 3:
        LoadBlock3Defaults(static_cast<MemoryConfigBlock3*>(block));
        return STATUS_SUCCESS;
    case 4:
        LoadBlock4Defaults(static_cast<MemoryConfigBlock4*>(block));
        return STATUS_SUCCESS;
    // The only case whose loader can fail, because it is the only one that allocates memory.
    case 5:
        return LoadBlock5Defaults(static_cast<MemoryConfigBlock5*>(block));
    // Blocks 6 and 7 share one layout and one default.
    case 6:
    case 7:
        SetFlagBit0(static_cast<MemoryConfigFlagBlock*>(block));
        return STATUS_SUCCESS;
    case 8:
        LoadBlock8Defaults(static_cast<MemoryConfigBlock8*>(block));
        return STATUS_SUCCESS;
    // Block 9 has a layout but no defaults, so id 9 also arrives here and its block is left
    // unchanged. A caller walking all ten ids has to expect this status for it.
    default:
        return STATUS_NOT_FOUND;
    }
}
