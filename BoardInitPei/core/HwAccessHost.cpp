// Host build of the backend primitives: each one is a call into the virtual board's bus. A read
// tells the board where it was called from first.
#include "core/HostBus.h"
#include "core/HwAccess.h"

// The return address has to be taken in this function's own body: level 0 means the caller of the
// function that evaluates it, so moving the line into a shared helper would report this primitive
// instead of the code that polls.
uint8_t IoRead8(uint16_t port) {
    HostBusNoteCaller(__builtin_return_address(0));
    return static_cast<uint8_t>(HostBusIoRead(port, 8));
}
uint16_t IoRead16(uint16_t port) {
    HostBusNoteCaller(__builtin_return_address(0));
    return static_cast<uint16_t>(HostBusIoRead(port, 16));
}
uint32_t IoRead32(uint16_t port) {
    HostBusNoteCaller(__builtin_return_address(0));
    return HostBusIoRead(port, 32);
}

// Writes do not note a caller. The value is handed back so that the read-modify-write forms can
// return what they wrote.
uint8_t IoWrite8(uint16_t port, uint8_t value) {
    HostBusIoWrite(port, 8, value);
    return value;
}
uint16_t IoWrite16(uint16_t port, uint16_t value) {
    HostBusIoWrite(port, 16, value);
    return value;
}
uint32_t IoWrite32(uint16_t port, uint32_t value) {
    HostBusIoWrite(port, 32, value);
    return value;
}

uint8_t MmioRead8(uint32_t address) {
    HostBusNoteCaller(__builtin_return_address(0));
    return static_cast<uint8_t>(HostBusMemRead(address, 8));
}
uint16_t MmioRead16(uint32_t address) {
    HostBusNoteCaller(__builtin_return_address(0));
    return static_cast<uint16_t>(HostBusMemRead(address, 16));
}
// The bus returns memory reads as 64 bits whatever the width, so the narrower reads cut the result
// down to their own size.
uint32_t MmioRead32(uint32_t address) {
    HostBusNoteCaller(__builtin_return_address(0));
    return static_cast<uint32_t>(HostBusMemRead(address, 32));
}
uint64_t MmioRead64(uint32_t address) {
    HostBusNoteCaller(__builtin_return_address(0));
    return HostBusMemRead(address, 64);
}

uint8_t MmioWrite8(uint32_t address, uint8_t value) {
    HostBusMemWrite(address, 8, value);
    return value;
}
uint16_t MmioWrite16(uint32_t address, uint16_t value) {
    HostBusMemWrite(address, 16, value);
    return value;
}
uint32_t MmioWrite32(uint32_t address, uint32_t value) {
    HostBusMemWrite(address, 32, value);
    return value;
}
uint64_t MmioWrite64(uint32_t address, uint64_t value) {
    HostBusMemWrite(address, 64, value);
    return value;
}

// Any output pointer may be null when the caller does not need that register; the leaf is still
// queried once and in full. The array order is EAX, EBX, ECX, EDX.
void Cpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) {
    uint32_t registers[4];
    HostBusCpuid(leaf, registers);
    if (eax != nullptr) {
        *eax = registers[0];
    }
    if (ebx != nullptr) {
        *ebx = registers[1];
    }
    if (ecx != nullptr) {
        *ecx = registers[2];
    }
    if (edx != nullptr) {
        *edx = registers[3];
    }
}

// The bus fills aligned locals first because Base sits at offset 2 of the packed structure, where
// an ordinary uint32_t pointer would be misaligned.
void ReadIdtr(IdtrImage* idtr) {
    uint16_t limit;
    uint32_t base;
    HostBusReadIdtr(&limit, &base);
    idtr->Limit = limit;
    idtr->Base = base;
}

uint64_t ReadTsc() {
    return HostBusReadTsc();
}

// The virtual board has nothing to yield to; a pause costs no virtual time on either backend.
void CpuPause() {}

uint64_t ReadMsr64(uint32_t index) {
    return HostBusReadMsr(index);
}

// Returns the value passed in, not a read-back of the register.
uint64_t WriteMsr64(uint32_t index, uint64_t value) {
    HostBusWriteMsr(index, value);
    return value;
}

// A false result means this single attempt delivered nothing; retrying is left to the caller, as
// RandomNumber32 does.
bool TryRdRand32(uint32_t* value) {
    return HostBusRdRand(value);
}
uint32_t ReadCr4() {
    return HostBusReadCr4();
}
void WriteCr4(uint32_t value) {
    HostBusWriteCr4(value);
}
uint32_t GetSecCapabilitiesLeaf() {
    return HostBusGetSec(0, 0);
}
