// Instructions the emulator cannot be hooked on but the board must answer: RDMSR and RDTSC
// (Unicorn answers them itself, RDMSR with 0), WRMSR, the moves to and from CR4 (the bus holds
// CR4 for both backends), and RDRAND and GETSEC (invalid opcodes to Unicorn; answering them from
// the invalid-opcode hook would stop and restart the emulation each time, some microseconds per
// RDRAND attempt). Each is answered by a code hook at its own address, so the rest of the code
// runs without per-instruction hooks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vboard {

enum class EmulatedOp : uint8_t { ReadMsr, WriteMsr, ReadTsc, ReadCr4, WriteCr4, RdRand, GetSec };

struct EmulatedSite {
    uint32_t address;
    EmulatedOp op;
    uint8_t length;
    uint8_t gpr; // the general register of a CR4 move or of RDRAND, in ModR/M order
};

// Every place in `code` (guest bytes at `address`) whose bytes encode one of these instructions.
// Some may lie inside other instructions' bytes; a code hook there never fires, because no
// instruction starts at it, so the scan needs no decoder to find instruction boundaries.
std::vector<EmulatedSite> FindEmulatedSites(std::span<const uint8_t> code, uint32_t address);

} // namespace vboard
