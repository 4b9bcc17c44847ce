// Correct guest routines for the image backend's tests. They touch hardware only through the
// module's primitives (core/HwAccess.h), so the same source also builds for the host backend and
// the two traces can be compared.
#pragma once

#include <cstdint>

namespace guest {

using Service2 = uint32_t (*)(uint32_t, uint32_t);
using Service8 = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                              uint32_t);

// Port I/O of every width, a 32-bit and a 64-bit register read and write at `device`, CPUID,
// the TSC and an MSR read and write. Returns a digest of what it read.
uint32_t HardwareSequence(uint32_t device);

// A 32-bit write, then a read, at `address`: the first access to its page is the write.
uint32_t WriteThenRead(uint32_t address, uint32_t value);

// CR4, GETSEC, RDRAND and SIDT: results into out[0..5].
void ProcessorState(uint32_t* out);

// Tries RDRAND `attempts` times; returns how many attempts delivered no value.
uint32_t CountRdRandFailures(uint32_t attempts);
// Reads `port` `reads` times: a long wait that keeps touching the hardware.
uint32_t PollPort(uint32_t port, uint32_t reads);

uint32_t CallService(Service2 service, uint32_t a, uint32_t b);
uint32_t CallWithEightArguments(Service8 service);
// Calls service(depth, 0) until depth 0; a handler that calls back into Relay nests one board
// call per level.
uint32_t Relay(Service2 service, uint32_t depth);
uint64_t Scale64(uint64_t value, uint32_t factor);
// Returns 0x310F with a MOV whose immediate holds the bytes of RDTSC (0F 31).
uint32_t HiddenRdtscBytes();
// Recursion with 512 bytes of frame per level.
uint32_t Recurse(uint32_t depth);

} // namespace guest
