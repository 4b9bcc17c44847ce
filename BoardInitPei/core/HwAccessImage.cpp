// Image build of the backend primitives: each is one instruction in an asm statement that is
// volatile and clobbers memory, so the compiler can neither drop, merge nor split the access nor
// move other memory accesses across it. Where an emulator has to stand in for an instruction
// (RDRAND, CR4, GETSEC), the operands are fixed registers so that the encoding is always the same.
#include "core/HwAccess.h"

uint8_t IoRead8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

uint16_t IoRead16(uint16_t port) {
    uint16_t value;
    asm volatile("inw %w1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

uint32_t IoRead32(uint16_t port) {
    uint32_t value;
    asm volatile("inl %w1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

uint8_t IoWrite8(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port) : "memory");
    return value;
}

uint16_t IoWrite16(uint16_t port, uint16_t value) {
    asm volatile("outw %0, %w1" : : "a"(value), "Nd"(port) : "memory");
    return value;
}

uint32_t IoWrite32(uint16_t port, uint32_t value) {
    asm volatile("outl %0, %w1" : : "a"(value), "Nd"(port) : "memory");
    return value;
}

template <typename T>
static volatile T& Register(uint32_t address) {
    return *reinterpret_cast<volatile T*>(address);
}

uint8_t MmioRead8(uint32_t address) {
    uint8_t value;
    asm volatile("movb %1, %0" : "=q"(value) : "m"(Register<uint8_t>(address)) : "memory");
    return value;
}

uint16_t MmioRead16(uint32_t address) {
    uint16_t value;
    asm volatile("movw %1, %0" : "=r"(value) : "m"(Register<uint16_t>(address)) : "memory");
    return value;
}

uint32_t MmioRead32(uint32_t address) {
    uint32_t value;
    asm volatile("movl %1, %0" : "=r"(value) : "m"(Register<uint32_t>(address)) : "memory");
    return value;
}

uint8_t MmioWrite8(uint32_t address, uint8_t value) {
    asm volatile("movb %1, %0" : "=m"(Register<uint8_t>(address)) : "qi"(value) : "memory");
    return value;
}

uint16_t MmioWrite16(uint32_t address, uint16_t value) {
    asm volatile("movw %1, %0" : "=m"(Register<uint16_t>(address)) : "ri"(value) : "memory");
    return value;
}

uint32_t MmioWrite32(uint32_t address, uint32_t value) {
    asm volatile("movl %1, %0" : "=m"(Register<uint32_t>(address)) : "ri"(value) : "memory");
    return value;
}

// IA-32 has no general-register instruction that moves 8 bytes in one access: CMPXCHG8B always
// writes the destination back, which a device sees as a second access (and which clears
// write-1-to-clear bits). The x87 unit's 64-bit integer load and store are single 8-byte
// accesses, exact for every 64-bit value; the module uses the x87 nowhere else, so its stack
// always has room for the one register pushed and popped here.
uint64_t MmioRead64(uint32_t address) {
    uint64_t value;
    asm volatile("fildll %1\n\t"
                 "fistpll %0"
                 : "=m"(value)
                 : "m"(Register<uint64_t>(address))
                 : "memory", "st");
    return value;
}

uint64_t MmioWrite64(uint32_t address, uint64_t value) {
    asm volatile("fildll %1\n\t"
                 "fistpll %0"
                 : "=m"(Register<uint64_t>(address))
                 : "m"(value)
                 : "memory", "st");
    return value;
}

// The module queries only leaves without sub-leaves; ECX is zeroed so the query is repeatable.
void Cpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) {
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
    asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(0u) : "memory");
    if (eax != nullptr) {
        *eax = a;
    }
    if (ebx != nullptr) {
        *ebx = b;
    }
    if (ecx != nullptr) {
        *ecx = c;
    }
    if (edx != nullptr) {
        *edx = d;
    }
}

void ReadIdtr(IdtrImage* idtr) {
    asm volatile("sidt %0" : "=m"(*idtr) : : "memory");
}

uint64_t ReadTsc() {
    uint32_t low;
    uint32_t high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high) : : "memory");
    return static_cast<uint64_t>(high) << 32 | low;
}

void CpuPause() {
    asm volatile("pause" : : : "memory");
}

uint64_t ReadMsr64(uint32_t index) {
    uint32_t low;
    uint32_t high;
    asm volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(index) : "memory");
    return static_cast<uint64_t>(high) << 32 | low;
}

uint64_t WriteMsr64(uint32_t index, uint64_t value) {
    asm volatile("wrmsr"
                 :
                 : "c"(index), "a"(static_cast<uint32_t>(value)),
                   "d"(static_cast<uint32_t>(value >> 32))
                 : "memory");
    return value;
}

bool TryRdRand32(uint32_t* value) {
    uint32_t drawn;
    bool delivered;
    asm volatile("rdrand %0" : "=a"(drawn), "=@ccc"(delivered) : : "memory");
    if (delivered) {
        *value = drawn;
    }
    return delivered;
}

uint32_t ReadCr4() {
    uint32_t value;
    asm volatile("movl %%cr4, %0" : "=a"(value) : : "memory");
    return value;
}

void WriteCr4(uint32_t value) {
    asm volatile("movl %0, %%cr4" : : "a"(value) : "memory");
}

// GETSEC is 0F 37; leaf 0 (CAPABILITIES) takes EBX = 0 and answers in EAX.
uint32_t GetSecCapabilitiesLeaf() {
    uint32_t capabilities;
    asm volatile("getsec" : "=a"(capabilities) : "a"(0u), "b"(0u) : "memory");
    return capabilities;
}
