// What clang's IA-32 MSVC target calls without being asked: memcpy and memset for struct copies
// and large zero-initialisations, and the MSVC helpers for unsigned 64-bit division. Image build
// only; the host build has its C library.
//
// The byte loops are single string instructions, so the compiler cannot turn them back into
// calls of themselves. The entry contract of both (direction flag clear) is the ABI's.
#include "core/Arithmetic.h"

extern "C" void* memcpy(void* destination, const void* source, size_t length) {
    void* cursor = destination;
    asm volatile("rep movsb" : "+D"(cursor), "+S"(source), "+c"(length) : : "memory");
    return destination;
}

extern "C" void* memset(void* destination, int value, size_t length) {
    void* cursor = destination;
    asm volatile("rep stosb" : "+D"(cursor), "+c"(length) : "a"(value) : "memory");
    return destination;
}

// _aulldiv and _aullrem: dividend then divisor, each a u64 on the stack; result in EDX:EAX; the
// callee pops the 16 bytes of arguments. Each forwards to Div64x64Rem(dividend, divisor,
// remainder): every `pushl 20(%esp)` or `pushl 28(%esp)` below lands on the next argument dword,
// highest first, because each push moves ESP down by 4. Div64x64Rem divides with the processor's
// `div`, so it never comes back here.
extern "C" [[gnu::naked]] void _aulldiv() {
    asm("pushl $0\n\t"        // no remainder wanted
        "pushl 20(%%esp)\n\t" // divisor, high
        "pushl 20(%%esp)\n\t" // divisor, low
        "pushl 20(%%esp)\n\t" // dividend, high
        "pushl 20(%%esp)\n\t" // dividend, low
        "calll %P0\n\t"
        "addl $20, %%esp\n\t"
        "retl $16"
        :
        : "i"(Div64x64Rem));
}

extern "C" [[gnu::naked]] void _aullrem() {
    asm("subl $8, %%esp\n\t" // the remainder, returned from here
        "pushl %%esp\n\t"    // pushes the address of the remainder
        "pushl 28(%%esp)\n\t"
        "pushl 28(%%esp)\n\t"
        "pushl 28(%%esp)\n\t"
        "pushl 28(%%esp)\n\t"
        "calll %P0\n\t"
        "addl $20, %%esp\n\t"
        "popl %%eax\n\t"
        "popl %%edx\n\t"
        "retl $16"
        :
        : "i"(Div64x64Rem));
}
