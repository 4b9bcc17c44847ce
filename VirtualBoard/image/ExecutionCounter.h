// Counts the instructions the guest runs and holds each board call into the guest to its
// instruction budget, so a loop that the board never releases ends as a defect instead of a hang.
// The budget is for instructions between two hardware accesses: a bounded wait that keeps
// polling a register may run long (the bus's virtual-time watchdog bounds it), but code that
// spins on nothing the board can release, such as memory or a pause loop, is caught.
// It hooks translation blocks, not instructions: a block's instruction count comes from the
// emulator's block cache, once per block.
#pragma once

#include "bus/Trace.h"
#include "image/CodeNames.h"
#include "image/HookFence.h"
#include "image/Unicorn.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vboard {

class ExecutionCounter {
public:
    ExecutionCounter(Unicorn& engine, HookFence& fence, const CodeNames& names, uint64_t budget,
                     const Trace& accesses);

    // A board call into `function` begins or ends. Instructions count against the innermost
    // call only: a nested call has a budget of its own.
    void Enter(uint32_t function);
    void Leave();

    // An answered instruction moved EIP past itself: the rest of its block, already counted,
    // runs again as a block of its own.
    void Redirected() { repeatedTailEnd_ = lastBlockEnd_; }

    uint64_t Instructions() const { return total_; }

    // Counts afresh, from no instructions, with `accesses` as the trace of hardware accesses.
    // The instruction counts of translated blocks are kept: the code is the same.
    void Restart(const Trace& accesses);

private:
    struct Frame {
        uint32_t function;
        uint64_t executed;
    };

    static void OnBlock(uc_engine* engine, uint64_t address, uint32_t size, void* self);
    void Count(uint64_t address, uint32_t size);
    uint32_t InstructionsIn(uint64_t address, uint32_t size);

    Unicorn& engine_;
    HookFence& fence_;
    const CodeNames& names_;
    uint64_t budget_;
    const Trace* accesses_;
    uint64_t accessesSeen_ = 0;
    std::vector<Frame> frames_;
    std::unordered_map<uint64_t, uint32_t> blockInstructions_; // key: address << 16 | size
    // The count of the block that ran last at each slot of a hash of its address: most blocks run
    // again and again, and the map costs a 64-bit hash and a division every time.
    struct RecentBlock {
        uint64_t key = 0; // none: no block has size 0
        uint32_t instructions = 0;
    };
    static constexpr uint32_t RECENT_BLOCKS = 4096;
    std::array<RecentBlock, RECENT_BLOCKS> recentBlocks_{};
    uint64_t total_ = 0;
    uint64_t lastBlockEnd_ = 0;
    std::optional<uint64_t> repeatedTailEnd_;
};

} // namespace vboard
