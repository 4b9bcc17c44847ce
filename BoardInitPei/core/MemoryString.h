// Memory and ASCII string routines; no allocation, no PEI services.
#pragma once

#include "pi/PiTypes.h"

void* MemCopy(void* destination, const void* source, uint32_t length);
void* MemZero(void* buffer, uint32_t length);
void* MemFill(void* buffer, uint32_t length, uint8_t value);
int32_t MemCompare(const void* first, const void* second, uint32_t length);
uint32_t AsciiLength(const char* string);
int32_t AsciiCompareN(const char* first, const char* second, uint32_t maximum);
