// The PCH's early initialisation: placing its fixed resources at entry, and re-asserting the LPC
// decodes and the ME device settings in the main sequence.
#pragma once

#include "pi/PiTypes.h"

void PchEntryInit();
void PchMainInit();
