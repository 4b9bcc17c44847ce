// MemoryInitCallbacks: the 44 service addresses, at block 5 +0x08, through which the
// memory-initialisation code reaches the hardware. The order of the entries is the contract with
// that code; every entry is called with the IA-32 stack convention (arguments pushed right to
// left and removed by the caller, results in EAX or EDX:EAX, a 64-bit argument as two words, low
// half first).
#pragma once

#include "memory/MemoryInitServices.h"

// A table of plain function pointers with no code of its own: a caller loads the pointer at a
// fixed offset and calls it, so an entry's position is its identity and its name matters only on
// this side. A new, removed or moved entry shifts all that follow it, and the caller would then
// reach the wrong service with the wrong arguments. Packing rules out padding, so entry n lies n *
// 4 bytes into the table.
struct [[gnu::packed]] MemoryInitCallbacks {
    uint8_t (*IoRead8)(uint16_t port);
    uint16_t (*IoRead16)(uint16_t port);
    uint32_t (*IoRead32)(uint16_t port);
    uint8_t (*IoWrite8)(uint16_t port, uint8_t value);
    uint16_t (*IoWrite16)(uint16_t port, uint16_t value);
    uint32_t (*IoWrite32)(uint16_t port, uint32_t value);
    uint8_t (*MmioRead8)(uint32_t address);
    uint16_t (*MmioRead16)(uint32_t address);
    uint32_t (*MmioRead32)(uint32_t address);
    // A 64-bit result does not widen the entry, since the slot holds a 32-bit address: this one is
    // at 0x2C and the next at 0x30.
    uint64_t (*MmioRead64)(uint32_t address);
    uint8_t (*MmioWrite8)(uint32_t address, uint8_t value);
    uint16_t (*MmioWrite16)(uint32_t address, uint16_t value);
    uint32_t (*MmioWrite32)(uint32_t address, uint32_t value);
    // Takes three stack words. The value 0x1122334455667788 follows the address as 0x55667788,
    // then 0x11223344.
    uint64_t (*MmioWrite64)(uint32_t address, uint64_t value);
    uint16_t (*SmbusReadByte)(uint32_t addressWord, StatusCode* status);
    uint16_t (*SmbusReadWord)(uint32_t addressWord, StatusCode* status);
    uint16_t (*SmbusWriteByte)(uint32_t addressWord, uint32_t value, StatusCode* status);
    uint16_t (*SmbusWriteWord)(uint32_t addressWord, uint32_t value, StatusCode* status);
    uint32_t (*PciCf8Address)(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg);
    uint32_t (*PciExpressOffset)(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg);
    uint16_t (*GetRtcTime)(uint8_t* seconds, uint8_t* minutes, uint8_t* hours, uint8_t* day,
                           uint8_t* month, uint16_t* year);
    uint64_t (*GetElapsedMilliseconds)();
    void* (*CopyMem)(void* destination, const void* source, uint32_t length);
    // The length counts bytes here but elements in the next two entries: a count of 4 makes
    // SetMem16 cover 8 bytes and SetMem32 cover 16.
    void* (*SetMem8)(void* destination, uint32_t length, uint32_t value);
    void* (*SetMem16)(void* destination, uint32_t count, uint32_t value);
    void* (*SetMem32)(void* destination, uint32_t count, uint32_t value);
    uint64_t (*ShiftLeft64)(uint64_t value, uint32_t count);
    uint64_t (*ShiftRight64)(uint64_t value, uint32_t count);
    uint64_t (*Mul64x32)(uint64_t value, uint32_t multiplier);
    // Five stack words: two for each 64-bit operand, then the remainder pointer.
    uint64_t (*Div64x64Rem)(uint64_t dividend, uint64_t divisor, uint64_t* remainder);
    // Success is 1 and refusal 0, the reverse of the StatusCode entries, where 0 is success. Rows
    // include their End, so Start 0x00 with End 0x1F covers 32 bytes.
    uint32_t (*ReadSpd)(uint32_t mode, uint32_t address, uint8_t* buffer,
                        const SpdRangeEntry* table1, uint32_t size1, const SpdRangeEntry* table2,
                        uint32_t size2, const SpdRangeEntry* table3, uint32_t size3);
    uint32_t (*RandomNumber32)();
    // A status of 0 says only that the exchange finished; the hardware's own verdict on the
    // command is the completion code. Data is a pointer here but a plain value in MailboxWrite,
    // although both take four words.
    StatusCode (*MailboxRead)(uint32_t type, uint32_t command, uint32_t* data,
                              uint32_t* completion);
    StatusCode (*MailboxWrite)(uint32_t type, uint32_t command, uint32_t data,
                               uint32_t* completion);
    uint32_t (*ReturnSecondArgument)(uint32_t first, uint32_t second);
    uint32_t (*ReturnThirdArgument)(uint32_t first, uint32_t second, uint32_t third);
    uint32_t (*DebugHook)(void* context, uint32_t code);
    uint32_t (*ReportCheckpoint)(void* context, uint32_t code);
    void (*DebugPrint)(const char* text);
    uint8_t (*CmosRead)(uint32_t index);
    uint64_t (*ReadMsr64)(uint32_t index);
    uint64_t (*WriteMsr64)(uint32_t index, uint64_t value);
    void (*IoDelay)();
    void (*SetDramResetLevel)(uint32_t pciExpressBase, uint32_t level);
};

inline constexpr uint32_t MEMORY_INIT_CALLBACK_COUNT = 44;
// 44 * 4 is 176 (0xB0) bytes, so the table fills block 5 from +0x08 up to +0xB8. The check also
// stops a build for a target whose pointers are not 4 bytes wide.
static_assert(sizeof(MemoryInitCallbacks) == MEMORY_INIT_CALLBACK_COUNT * 4);
// Offsets from the start of block 5, as the memory-initialisation code addresses them.
#define MEMORY_INIT_CALLBACK_AT(Field, BlockOffset)                                                \
    static_assert(offsetof(MemoryInitCallbacks, Field) + 0x08 == (BlockOffset))
// The size check cannot notice two swapped entries, so each position is pinned by name as well.
// Neither check looks at parameters: a changed signature still compiles here, yet breaks the
// agreement with the caller.
MEMORY_INIT_CALLBACK_AT(IoRead8, 0x08);
MEMORY_INIT_CALLBACK_AT(IoRead16, 0x0C);
MEMORY_INIT_CALLBACK_AT(IoRead32, 0x10);
MEMORY_INIT_CALLBACK_AT(IoWrite8, 0x14);
MEMORY_INIT_CALLBACK_AT(IoWrite16, 0x18);
MEMORY_INIT_CALLBACK_AT(IoWrite32, 0x1C);
MEMORY_INIT_CALLBACK_AT(MmioRead8, 0x20);
MEMORY_INIT_CALLBACK_AT(MmioRead16, 0x24);
MEMORY_INIT_CALLBACK_AT(MmioRead32, 0x28);
MEMORY_INIT_CALLBACK_AT(MmioRead64, 0x2C);
MEMORY_INIT_CALLBACK_AT(MmioWrite8, 0x30);
MEMORY_INIT_CALLBACK_AT(MmioWrite16, 0x34);
MEMORY_INIT_CALLBACK_AT(MmioWrite32, 0x38);
MEMORY_INIT_CALLBACK_AT(MmioWrite64, 0x3C);
MEMORY_INIT_CALLBACK_AT(SmbusReadByte, 0x40);
MEMORY_INIT_CALLBACK_AT(SmbusReadWord, 0x44);
MEMORY_INIT_CALLBACK_AT(SmbusWriteByte, 0x48);
MEMORY_INIT_CALLBACK_AT(SmbusWriteWord, 0x4C);
MEMORY_INIT_CALLBACK_AT(PciCf8Address, 0x50);
MEMORY_INIT_CALLBACK_AT(PciExpressOffset, 0x54);
MEMORY_INIT_CALLBACK_AT(GetRtcTime, 0x58);
// Entry 21 counting from 0: 21 * 4 is 0x54, and the 0x08 in front of the table makes 0x5C.
MEMORY_INIT_CALLBACK_AT(GetElapsedMilliseconds, 0x5C);
MEMORY_INIT_CALLBACK_AT(CopyMem, 0x60);
MEMORY_INIT_CALLBACK_AT(SetMem8, 0x64);
MEMORY_INIT_CALLBACK_AT(SetMem16, 0x68);
MEMORY_INIT_CALLBACK_AT(SetMem32, 0x6C);
MEMORY_INIT_CALLBACK_AT(ShiftLeft64, 0x70);
MEMORY_INIT_CALLBACK_AT(ShiftRight64, 0x74);
MEMORY_INIT_CALLBACK_AT(Mul64x32, 0x78);
MEMORY_INIT_CALLBACK_AT(Div64x64Rem, 0x7C);
MEMORY_INIT_CALLBACK_AT(ReadSpd, 0x80);
MEMORY_INIT_CALLBACK_AT(RandomNumber32, 0x84);
MEMORY_INIT_CALLBACK_AT(MailboxRead, 0x88);
MEMORY_INIT_CALLBACK_AT(MailboxWrite, 0x8C);
MEMORY_INIT_CALLBACK_AT(ReturnSecondArgument, 0x90);
MEMORY_INIT_CALLBACK_AT(ReturnThirdArgument, 0x94);
MEMORY_INIT_CALLBACK_AT(DebugHook, 0x98);
MEMORY_INIT_CALLBACK_AT(ReportCheckpoint, 0x9C);
MEMORY_INIT_CALLBACK_AT(DebugPrint, 0xA0);
MEMORY_INIT_CALLBACK_AT(CmosRead, 0xA4);
MEMORY_INIT_CALLBACK_AT(ReadMsr64, 0xA8);
MEMORY_INIT_CALLBACK_AT(WriteMsr64, 0xAC);
MEMORY_INIT_CALLBACK_AT(IoDelay, 0xB0);
// The last entry, number 43: 43 * 4 + 8 is 0xB4. An entry appended after it would start at 0xB8,
// and the count above must grow with it.
MEMORY_INIT_CALLBACK_AT(SetDramResetLevel, 0xB4);
#undef MEMORY_INIT_CALLBACK_AT
