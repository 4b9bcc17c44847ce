// Placeholder until the memory-initialisation services are built. None touches the hardware or
// the caller's buffers: every service answers its defined failure at once.
//  - STATUS_UNSUPPORTED from the mailboxes, completion and data left unwritten;
//  - 0 from ReadSpd (the answer for a refused range), GetRtcTime (outputs unwritten),
//    GetElapsedMilliseconds, CmosRead, the address encoders, the two pass-through services,
//    DebugHook and ReportCheckpoint;
//  - the destination, unfilled, from the SetMem services;
//  - nothing from DebugPrint, IoDelay and SetDramResetLevel.
#include "memory/MemoryInitServices.h"

// The casts to void mark the parameters as deliberately unused, which keeps unused-parameter
// warnings quiet while the signature stays the one the header declares.
uint32_t PciCf8Address(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg) {
    static_cast<void>(bus);
    static_cast<void>(device);
    static_cast<void>(function);
    static_cast<void>(reg);
    return 0;
}

uint32_t PciExpressOffset(uint32_t bus, uint32_t device, uint32_t function, uint32_t reg) {
    static_cast<void>(bus);
    static_cast<void>(device);
    static_cast<void>(function);
    static_cast<void>(reg);
    return 0;
}

// The caller's six variables keep what they held before the call, so they have meaning only if the
// caller set them first.
uint16_t GetRtcTime(uint8_t* seconds, uint8_t* minutes, uint8_t* hours, uint8_t* day,
                    uint8_t* month, uint16_t* year) {
    static_cast<void>(seconds);
    static_cast<void>(minutes);
    static_cast<void>(hours);
    static_cast<void>(day);
    static_cast<void>(month);
    static_cast<void>(year);
    return 0;
}

// The difference between two readings is 0, so a loop that waits for a non-zero time to pass does
// not end through this clock.
uint64_t GetElapsedMilliseconds() {
    return 0;
}

// MemoryFillServices.cpp defines the same three SetMem functions, so a program can link only one
// of the two files.
void* SetMem8(void* destination, uint32_t length, uint32_t value) {
    static_cast<void>(length);
    static_cast<void>(value);
    return destination;
}

void* SetMem16(void* destination, uint32_t count, uint32_t value) {
    static_cast<void>(count);
    static_cast<void>(value);
    return destination;
}

void* SetMem32(void* destination, uint32_t count, uint32_t value) {
    static_cast<void>(count);
    static_cast<void>(value);
    return destination;
}

// No pointer is followed, so null tables or a null buffer get the same answer as valid ones.
uint32_t ReadSpd(uint32_t mode, uint32_t address, uint8_t* buffer, const SpdRangeEntry* table1,
                 uint32_t size1, const SpdRangeEntry* table2, uint32_t size2,
                 const SpdRangeEntry* table3, uint32_t size3) {
    static_cast<void>(mode);
    static_cast<void>(address);
    static_cast<void>(buffer);
    static_cast<void>(table1);
    static_cast<void>(size1);
    static_cast<void>(table2);
    static_cast<void>(size2);
    static_cast<void>(table3);
    static_cast<void>(size3);
    return 0;
}

// The type is not examined: a number that is none of the three mailboxes also gets this status,
// not a timeout.
StatusCode MailboxRead(uint32_t type, uint32_t command, uint32_t* data, uint32_t* completion) {
    static_cast<void>(type);
    static_cast<void>(command);
    static_cast<void>(data);
    static_cast<void>(completion);
    return STATUS_UNSUPPORTED;
}

StatusCode MailboxWrite(uint32_t type, uint32_t command, uint32_t data, uint32_t* completion) {
    static_cast<void>(type);
    static_cast<void>(command);
    static_cast<void>(data);
    static_cast<void>(completion);
    return STATUS_UNSUPPORTED;
}

uint32_t ReturnSecondArgument(uint32_t first, uint32_t second) {
    static_cast<void>(first);
    static_cast<void>(second);
    return 0;
}

uint32_t ReturnThirdArgument(uint32_t first, uint32_t second, uint32_t third) {
    static_cast<void>(first);
    static_cast<void>(second);
    static_cast<void>(third);
    return 0;
}

// The context is not read, so the function at block 5 +0xDC is not called even for code 0x43.
uint32_t DebugHook(void* context, uint32_t code) {
    static_cast<void>(context);
    static_cast<void>(code);
    return 0;
}

// The code is not echoed: 0x43 gives 0, and the last checkpoint in the context area stays as it
// was.
uint32_t ReportCheckpoint(void* context, uint32_t code) {
    static_cast<void>(context);
    static_cast<void>(code);
    return 0;
}

void DebugPrint(const char* text) {
    static_cast<void>(text);
}

// 0 is also a possible stored byte, so the caller cannot tell this answer from real contents.
uint8_t CmosRead(uint32_t index) {
    static_cast<void>(index);
    return 0;
}

// Returns without a port read, so repeated calls add no microsecond each.
void IoDelay() {}

void SetDramResetLevel(uint32_t pciExpressBase, uint32_t level) {
    static_cast<void>(pciExpressBase);
    static_cast<void>(level);
}
