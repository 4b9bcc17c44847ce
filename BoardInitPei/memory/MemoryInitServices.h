// The services of MemoryInitCallbacks that belong to the memory initialisation alone (the port,
// memory-mapped, arithmetic, copy, MSR and random-number services are the core primitives, the
// SMBus services are in SmbusServices.h): SPD reads, PCI address encoders, RTC time and elapsed
// time, memory fills, the three hardware mailboxes, checkpoints and debug output, CMOS, an I/O
// delay and the DRAM reset level.
//
// The memory-initialisation code calls each through its address with the IA-32 stack convention;
// a byte argument is the low 8 bits of its 32-bit stack word, so byte arguments are declared as
// words here and masked where they are used.
#pragma once

#include "pi/PiTypes.h"

// One row of a table handed to ReadSpd: SPD bytes Start..End (inclusive), read in the modes whose
// bit is set in ModeMask.
struct [[gnu::packed]] SpdRangeEntry {
    uint16_t Start;
    uint16_t End;
    uint8_t ModeMask;
    uint8_t Reserved[3];
};
static_assert(sizeof(SpdRangeEntry) == 8);
static_assert(offsetof(SpdRangeEntry, Start) == 0 && offsetof(SpdRangeEntry, End) == 2 &&
              offsetof(SpdRangeEntry, ModeMask) == 4);

inline constexpr uint32_t MAILBOX_PCU = 1;
inline constexpr uint32_t MAILBOX_MSR150 = 2;
inline constexpr uint32_t MAILBOX_MSR607 = 3;

uint32_t PciCf8Address(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg);
uint32_t PciExpressOffset(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg);
// Fills the six outputs from the RTC and returns the year.
uint16_t GetRtcTime(uint8_t* seconds, uint8_t* minutes, uint8_t* hours, uint8_t* day,
                    uint8_t* month, uint16_t* year);
uint64_t GetElapsedMilliseconds();
void* SetMem8(void* destination, uint32_t length, uint32_t value);
void* SetMem16(void* destination, uint32_t count, uint32_t value);
void* SetMem32(void* destination, uint32_t count, uint32_t value);
// 1 when the SPD image was read, 0 when a range was refused.
uint32_t ReadSpd(uint32_t mode, uint32_t address, uint8_t* buffer, const SpdRangeEntry* table1,
                 uint32_t size1, const SpdRangeEntry* table2, uint32_t size2,
                 const SpdRangeEntry* table3, uint32_t size3);
StatusCode MailboxRead(uint32_t type, uint32_t command, uint32_t* data, uint32_t* completion);
StatusCode MailboxWrite(uint32_t type, uint32_t command, uint32_t data, uint32_t* completion);
uint32_t ReturnSecondArgument(uint32_t first, uint32_t second);
uint32_t ReturnThirdArgument(uint32_t first, uint32_t second, uint32_t third);
uint32_t DebugHook(void* context, uint32_t code);
// The status of a failed policy look-up, or the checkpoint code as written to the MCH window.
uint32_t ReportCheckpoint(void* context, uint32_t code);
void DebugPrint(const char* text);
uint8_t CmosRead(uint32_t index);
void IoDelay();
void SetDramResetLevel(uint32_t pciExpressBase, uint32_t level);
