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

#include "core/BitField.h"
#include "core/BoundedWait.h"
#include "core/TscTimeBase.h"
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

// The three hardware mailboxes: an interface register whose busy bit the issuer sets with the
// command and the hardware clears when done (the completion code then in its low byte), and a
// data register.
inline constexpr uint32_t MAILBOX_PCU = 1;    // MCH window + 0x5DA4 / + 0x5DA0
inline constexpr uint32_t MAILBOX_MSR150 = 2; // MSR 0x150: interface high half, data low half
inline constexpr uint32_t MAILBOX_MSR607 = 3; // MSR 0x607 / MSR 0x608
inline constexpr uint32_t PCU_MAILBOX_DATA = 0x5DA0;
inline constexpr uint32_t PCU_MAILBOX_INTERFACE = 0x5DA4;
inline constexpr uint32_t MSR_OC_MAILBOX = 0x150;
inline constexpr uint32_t MSR_MAILBOX_INTERFACE = 0x607;
inline constexpr uint32_t MSR_MAILBOX_DATA = 0x608;
inline constexpr uint32_t MAILBOX_RUN_BUSY = 0x80000000; // bit 31 of an interface word
inline constexpr BitField MAILBOX_COMPLETION_CODE{7, 0};
// The busy wait before and after a command: 1000 polls, each followed by 1 us.
inline constexpr WaitBound MAILBOX_READY_WAIT{1000, 1};
// Between the two readings that must agree.
inline constexpr uint32_t MAILBOX_SETTLE_US = 10;

// A configuration register of a function that does not answer reads all ones: a base read so
// is no base, and nothing is accessed relative to it (it would wrap past 4 GiB or reach into the
// flash at the top of the address space).
inline constexpr uint32_t ABSENT_FUNCTION_READ = 0xFFFFFFFF;
// The memory controller's register window: bus 0 device 0 function 0 register 0x48, bit 0 its
// enable. The PCU mailbox reads it afresh for every access; a base of 0 is unassigned, a
// register of all ones an absent host bridge, and nothing is accessed relative to either.
inline constexpr uint32_t HOST_BRIDGE_MCH_BASE = 0x48;
inline constexpr uint32_t MCH_BASE_ENABLE = 1u << 0;
// Where ReportCheckpoint writes each checkpoint, from block 0's MchBase.
inline constexpr uint32_t MCH_CHECKPOINT = 0x5428;
// The context area offset where ReportCheckpoint keeps the last checkpoint.
inline constexpr uint32_t CONTEXT_LAST_CHECKPOINT = 0x24C4;
// The checkpoint at which DebugHook calls the function at block 5 +0xDC.
inline constexpr uint32_t DEBUG_HOOK_CHECKPOINT = 0x43;

// The RTC's update-in-progress poll: at most 0xFFFFF reads of register A, no stall between them.
inline constexpr WaitBound RTC_UPDATE_WAIT{0xFFFFF, 0};
// Port 0x99: an unused LPC port whose read takes about a microsecond.
inline constexpr uint16_t IO_DELAY_PORT = 0x99;
// The PMC's PWRM base (bus 0 device 31 function 2 register 0x48) from the PCI Express base, and
// its DRAM reset control at +0x3C bit 26; nothing is written while the base is 0 or the PMC
// absent.
inline constexpr uint32_t PMC_PWRM_BASE_OFFSET = 0xFA048;
inline constexpr uint32_t PWRM_BASE_MASK = 0xFFFF0000;
inline constexpr uint32_t PWRM_DRAM_RESET_CONTROL = 0x3C;
inline constexpr BitField DRAM_RESET_LEVEL = Bit(26);

uint32_t PciCf8Address(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg);
uint32_t PciExpressOffset(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg);
// Fills the six outputs from the RTC and returns the year.
uint16_t GetRtcTime(uint8_t* seconds, uint8_t* minutes, uint8_t* hours, uint8_t* day,
                    uint8_t* month, uint16_t* year);
uint64_t GetElapsedMilliseconds();
void* SetMem8(void* destination, uint32_t length, uint32_t value);
void* SetMem16(void* destination, uint32_t count, uint32_t value);
void* SetMem32(void* destination, uint32_t count, uint32_t value);
// 1 when the SPD image was read, 0 when a range was refused (SpdRead.h).
uint32_t ReadSpd(uint32_t mode, uint32_t address, uint8_t* buffer, const SpdRangeEntry* table1,
                 uint32_t size1, const SpdRangeEntry* table2, uint32_t size2,
                 const SpdRangeEntry* table3, uint32_t size3);
// 0 once the type's busy bit reads clear; STATUS_TIMEOUT after MAILBOX_READY_WAIT, also for a
// type that is none of the three (it counts as busy); STATUS_UNSUPPORTED at once for the PCU
// mailbox while the MCH window is unassigned.
[[nodiscard]] StatusCode MailboxWaitReady(uint32_t type);
// The mailbox services: the wait's status when it is not ready (or the window unassigned),
// STATUS_INVALID_PARAMETER when both register pairs changed between the two readings, else 0
// with the completion code (and for a read the data) written. A null completion or data pointer
// is not written through; a null data pointer sends 0 to the MSR 0x150 mailbox.
StatusCode MailboxRead(uint32_t type, uint32_t command, uint32_t* data, uint32_t* completion);
StatusCode MailboxWrite(uint32_t type, uint32_t command, uint32_t data, uint32_t* completion);
uint32_t ReturnSecondArgument(uint32_t first, uint32_t second);
uint32_t ReturnThirdArgument(uint32_t first, uint32_t second, uint32_t third);
// Calls the function at block 5 +0xDC with the context at checkpoint 0x43 when there is one.
uint32_t DebugHook(void* context, uint32_t code);
// The status of a failed policy look-up, STATUS_UNSUPPORTED when block 0's MchBase is 0 (no
// window to write to), or the checkpoint code as written to the MCH window.
uint32_t ReportCheckpoint(void* context, uint32_t code);
void DebugPrint(const char* text);
uint8_t CmosRead(uint32_t index);
void IoDelay();
// Writes nothing when the PMC's PWRM base reads as 0 (unassigned).
void SetDramResetLevel(uint32_t pciExpressBase, uint32_t level);
