// The module's EFI_PEI_RESET_PPI: a full platform reset through the PCH reset-control port.
#pragma once

#include "pi/PiPpi.h"

[[noreturn]] void ResetSystemByCf9(PeiServices* services);
// Spins until a debugger changes its local flag; nothing in the module does.
void DeadLoop();

extern const PpiDescriptor ResetPpiList;
