// The access trace by device and kind, as the boot page filters it. A device is named by where
// the access went: a PCI function of the configuration window, a sideband port, a 64 KiB block
// of other device memory, a 16-port block of I/O space, or the processor (MSR, CPUID, TSC).
#pragma once

#include "bus/Trace.h"

#include <string>

namespace sim {

// "PCI 00:1F.0", "sideband 0xAF", "memory 0xFED10000", "I/O 0x0080", "MSR", "CPUID", "TSC".
std::string AccessDevice(const vboard::TraceRecord& record);

// "io read", "mem write", "msr read", "cpuid", "tsc".
std::string AccessKindText(const vboard::TraceRecord& record);

} // namespace sim
