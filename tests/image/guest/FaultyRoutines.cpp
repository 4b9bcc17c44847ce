/*
 * Performs single raw operations, such as a store to flash or a HLT, which the tests call by name
 * with arguments chosen to fault or to succeed.
 */
#include "FaultyRoutines.h"

#include "core/HwAccess.h"

namespace guest {
namespace {

// In .rdata, which lies in the module's flash.
constexpr uint32_t FLASH_WORD = 0x600DF00D;

} // namespace

uint32_t WriteOwnFlash(uint32_t value) {
    *const_cast<volatile uint32_t*>(&FLASH_WORD) = value;
    return value;
}

uint32_t ReadMemory(uint32_t address) {
    return *reinterpret_cast<volatile uint32_t*>(address);
}

void WriteMemory(uint32_t address, uint32_t value) {
    *reinterpret_cast<volatile uint32_t*>(address) = value;
}

void CallAddress(uint32_t address) {
    reinterpret_cast<void (*)()>(address)();
}

void SpinUntilSet(const volatile uint32_t* flag) {
    while (*flag == 0) {
        CpuPause();
    }
}

void InvalidInstruction() {
    asm volatile("ud2");
}

uint32_t Divide(uint32_t dividend, uint32_t divisor) {
    uint32_t high = 0;
    // With EDX zero the quotient fits for every nonzero divisor, so only 0 faults; in C++ that
    // division would be undefined.
    asm volatile("divl %2" : "+a"(dividend), "+d"(high) : "r"(divisor));
    return dividend;
}

void Halt() {
    asm volatile("hlt");
}

} // namespace guest
