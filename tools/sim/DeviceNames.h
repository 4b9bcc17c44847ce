// The device a traced access went to, named from the board's own decode: its fixed I/O ports, the
// bases the stage before the module places (ACPI, TCO, PWRM), the PCI Express configuration
// window by function and the sideband window by port. What no range names is "I/O 0xPPPP" or the
// 4 KiB page of its memory address.
#pragma once

#include "bus/Trace.h"

#include <string>

namespace sim {

std::string DeviceName(const vboard::TraceRecord& access);

} // namespace sim
