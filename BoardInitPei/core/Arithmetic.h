// 64-bit arithmetic for a 32-bit processor. These are handed unchanged to the memory
// initialisation code, so their argument order and widths are an interface.
#pragma once

#include "pi/PiTypes.h"

uint64_t Mul64x64(uint64_t a, uint64_t b);
uint64_t Mul64x32(uint64_t a, uint32_t b);
uint64_t Div64x32(uint64_t dividend, uint32_t divisor);
uint64_t Div64x32Rem(uint64_t dividend, uint32_t divisor, uint32_t* remainder);
uint64_t Div64x64Rem(uint64_t dividend, uint64_t divisor, uint64_t* remainder);
uint64_t ShiftLeft64(uint64_t value, uint32_t count);
uint64_t ShiftRight64(uint64_t value, uint32_t count);
int32_t HighBitIndex32(uint32_t value);
int32_t LowBitIndex32(uint32_t value);
uint32_t HighestPowerOfTwo32(uint32_t value);
