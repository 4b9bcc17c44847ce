// What the guest must never do, turned into a GuestDefect that names the instruction and its
// function: a write to the module's flash or to other read-only memory, an access to memory that
// nothing maps or decodes, execution outside code, an invalid instruction, a processor
// exception, and a stack that grows out of cache-as-RAM.
#pragma once

#include "image/BusBridge.h"
#include "image/CodeNames.h"
#include "image/GuestMemory.h"
#include "image/HookFence.h"
#include "image/Unicorn.h"

namespace vboard {

class FaultWatch {
public:
    FaultWatch(Unicorn& engine, HookFence& fence, const GuestMemory& memory, const CodeNames& names,
               BusBridge& bridge);

    // The guest's stack and the unmapped guard below it: a fault there, or with ESP below the
    // stack, is a stack overflow.
    void WatchStack(const GuestRegion& stack, const GuestRegion& guard);

    // A run that ended at `eip` with `error` (or with UC_ERR_OK away from any exit) and that no
    // hook explained.
    GuestDefect Unexplained(uc_err error, uint32_t eip) const;

private:
    static bool OnUnmapped(uc_engine* engine, uc_mem_type type, uint64_t address, int size,
                           int64_t value, void* self);
    static bool OnProtected(uc_engine* engine, uc_mem_type type, uint64_t address, int size,
                            int64_t value, void* self);
    static bool OnInvalidOpcode(uc_engine* engine, void* self);
    static void OnInterrupt(uc_engine* engine, uint32_t vector, void* self);

    GuestDefect Unmapped(uc_mem_type type, uint64_t address, int size) const;
    GuestDefect Protected(uc_mem_type type, uint64_t address) const;
    bool StackOverflowed(uint64_t address) const;

    Unicorn& engine_;
    HookFence& fence_;
    const GuestMemory& memory_;
    const CodeNames& names_;
    BusBridge& bridge_;
    const GuestRegion* stack_ = nullptr;
    const GuestRegion* guard_ = nullptr;
};

} // namespace vboard
