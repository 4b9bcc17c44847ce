// Deliberately faulty guest routines: each does one thing the image backend must report as a
// defect instead of crashing or hanging. Built into the test guest image only.
#pragma once

#include <cstdint>

namespace guest {

uint32_t WriteOwnFlash(uint32_t value);
uint32_t ReadMemory(uint32_t address);
void WriteMemory(uint32_t address, uint32_t value);
void CallAddress(uint32_t address);
// Spins until *flag is non-zero, which no one ever makes it.
void SpinUntilSet(const volatile uint32_t* flag);
void InvalidInstruction();
uint32_t Divide(uint32_t dividend, uint32_t divisor);
void Halt();

} // namespace guest
