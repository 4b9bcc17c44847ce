// What the memory-code stand-in did and found: the services it called through MemoryInitCallbacks
// in call order with what each returned, the checkpoints the POST-code port showed, the SPD image
// of each slot as its mode-1 read left it, the SMBus transactions of the run and every result
// that disagreed with the virtual hardware.
#pragma once

#include "devices/SmbusBus.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

inline constexpr uint32_t MEMORY_CODE_SPD_SLOTS = 4;

struct MemoryServiceCall {
    std::string service;
    // EDX:EAX cut to the service's result width; a destination pointer as its offset in the
    // stand-in's own memory, so that both backends compare. None for a service without result.
    std::optional<uint64_t> result;
};

struct MemoryInitObservations {
    // The trace's length when the stand-in began: every access from here on is the outside
    // code's, not the module's main sequence.
    uint64_t firstAccess = 0;
    uint64_t startNs = 0; // the virtual time then
    // The SMBus host controller's transactions and stuck-busy reads before the stand-in began.
    size_t boardSmbusTransactions = 0;
    uint64_t boardSmbusStuckReads = 0;
    std::vector<uint16_t> checkpoints;
    // The 512-byte buffer after the mode-1 read of each slot; none for an empty slot.
    std::array<std::optional<std::vector<uint8_t>>, MEMORY_CODE_SPD_SLOTS> spd;
    std::vector<MemoryServiceCall> calls;
    std::vector<std::string> disagreements;
    std::vector<SmbusTransaction> smbus;
    // The stand-in reached its end, where it hands permanent memory to the foundation.
    bool wouldHandOverMemory = false;
};

} // namespace vboard
