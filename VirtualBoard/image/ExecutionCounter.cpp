/*
 * Adds up guest instructions block by block and throws a defect when the innermost board call
 * exceeds its budget without a hardware access. OnBlock passes each block to Count, which gets its
 * length from InstructionsIn. Each Leave needs an earlier Enter, whose frame it pops.
 */
#include "image/ExecutionCounter.h"

namespace vboard {

ExecutionCounter::ExecutionCounter(Unicorn& engine, HookFence& fence, const CodeNames& names,
                                   uint64_t budget, const Trace& accesses)
    : engine_(engine), fence_(fence), names_(names), budget_(budget), accesses_(&accesses) {
    engine_.AddHook(UC_HOOK_BLOCK, &ExecutionCounter::OnBlock, this, 1, 0);
}

void ExecutionCounter::Enter(uint32_t function) {
    frames_.push_back({function, 0});
}

void ExecutionCounter::Leave() {
    frames_.pop_back();
}

void ExecutionCounter::Restart(const Trace& accesses) {
    accesses_ = &accesses;
    accessesSeen_ = 0;
    frames_.clear();
    total_ = 0;
    lastBlockEnd_ = 0;
    repeatedTailEnd_.reset();
}

void ExecutionCounter::OnBlock(uc_engine*, uint64_t address, uint32_t size, void* self) {
    auto& counter = *static_cast<ExecutionCounter*>(self);
    counter.fence_.Run([&] { counter.Count(address, size); });
}

void ExecutionCounter::Count(uint64_t address, uint32_t size) {
    uint32_t instructions = InstructionsIn(address, size);
    // A block from 0x1000 to 0x1010 redirected at 0x1004 runs again from 0x1006 to the same end,
    // 0x1010, so it adds nothing.
    if (repeatedTailEnd_ == address + size) {
        instructions = 0;
    }
    repeatedTailEnd_.reset();
    lastBlockEnd_ = address + size;
    total_ += instructions;
    if (frames_.empty()) {
        return;
    }
    Frame& frame = frames_.back();
    // A new access restarts the innermost frame's budget only; outer frames keep their counts.
    if (accesses_->Count() != accessesSeen_) {
        accessesSeen_ = accesses_->Count();
        frame.executed = 0;
    }
    frame.executed += instructions;
    if (frame.executed > budget_) {
        const std::string function = names_.Describe(frame.function);
        throw names_.Defect("the call of " + function + " did not return within " +
                                std::to_string(budget_) + " instructions without a hardware access",
                            static_cast<uint32_t>(address));
    }
}

uint32_t ExecutionCounter::InstructionsIn(uint64_t address, uint32_t size) {
    // The size fills the low 16 bits: address 0x1000 with size 0x20 gives 0x10000020. Including it
    // keeps blocks that share a start but differ in length apart.
    const uint64_t key = address << 16 | size;
    const auto low = static_cast<uint32_t>(address);
    RecentBlock& recent = recentBlocks_[(low ^ low >> 12) % RECENT_BLOCKS];
    if (recent.key == key) {
        return recent.instructions;
    }
    auto known = blockInstructions_.find(key);
    if (known == blockInstructions_.end()) {
        // The block is about to run, so the cache holds it and the request translates nothing.
        uc_tb block{};
        CheckUnicorn(uc_ctl_request_cache(engine_.get(), address, &block),
                     "reading a translation block");
        known = blockInstructions_.emplace(key, block.icount).first;
    }
    recent = {key, known->second};
    return known->second;
}

} // namespace vboard
