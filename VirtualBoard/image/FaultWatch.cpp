/*
 * Turns the emulator's memory faults, invalid opcodes and processor exceptions into defects that
 * name the instruction and the cause. The hooks throw inside the fence, except that an unmapped
 * data access is first offered to the bridge, which may map the page and have the access retried.
 * Unexplained covers a stop that came with no such fault.
 */
#include "image/FaultWatch.h"

#include <cstdio>

namespace vboard {
namespace {

constexpr uint8_t OPCODE_HLT = 0xF4;

std::string ExceptionName(uint32_t vector) {
    static constexpr const char* NAMES[] = {"divide error",
                                            "debug",
                                            "NMI",
                                            "breakpoint",
                                            "overflow",
                                            "bound range exceeded",
                                            "invalid opcode",
                                            "device not available",
                                            "double fault",
                                            "coprocessor overrun",
                                            "invalid TSS",
                                            "segment not present",
                                            "stack-segment fault",
                                            "general protection",
                                            "page fault",
                                            "reserved",
                                            "x87 floating-point error",
                                            "alignment check",
                                            "machine check",
                                            "SIMD floating-point error"};
    const std::string number = "processor exception " + std::to_string(vector);
    // Vector 14 gives "processor exception 14 (page fault)"; a vector past the table, such as 32,
    // gives the number alone.
    return vector < std::size(NAMES) ? number + " (" + NAMES[vector] + ")" : number;
}

std::string Bytes(const uint8_t* code, size_t length) {
    std::string text;
    for (size_t at = 0; at < length; ++at) {
        // Room for a space, two digits and the terminator; the first byte goes without the space.
        char byte[4];
        std::snprintf(byte, sizeof byte, at == 0 ? "%02X" : " %02X", code[at]);
        text += byte;
    }
    return text;
}

} // namespace

FaultWatch::FaultWatch(Unicorn& engine, HookFence& fence, const GuestMemory& memory,
                       const CodeNames& names, BusBridge& bridge)
    : engine_(engine), fence_(fence), memory_(memory), names_(names), bridge_(bridge) {
    engine_.AddHook(UC_HOOK_MEM_UNMAPPED, &FaultWatch::OnUnmapped, this, 1, 0);
    engine_.AddHook(UC_HOOK_MEM_PROT, &FaultWatch::OnProtected, this, 1, 0);
    engine_.AddHook(UC_HOOK_INSN_INVALID, &FaultWatch::OnInvalidOpcode, this, 1, 0);
    engine_.AddHook(UC_HOOK_INTR, &FaultWatch::OnInterrupt, this, 1, 0);
}

// Keeps pointers, so both regions must outlive their use here. Until this is called, no fault is
// taken for a stack overflow.
void FaultWatch::WatchStack(const GuestRegion& stack, const GuestRegion& guard) {
    stack_ = &stack;
    guard_ = &guard;
}

bool FaultWatch::OnUnmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                            void* self) {
    auto& watch = *static_cast<FaultWatch*>(self);
    return watch.fence_.Run([&] {
        // The stack test comes before the mapping attempt, or a stack that ran into device
        // addresses would get pages there and carry on. Instruction fetches are never mapped, so a
        // stray jump is reported at once.
        if (type != UC_MEM_FETCH_UNMAPPED && !watch.StackOverflowed(address) &&
            watch.bridge_.MapDecodedRangeAt(address)) {
            // The access is retried and reaches the device callbacks of the page.
            return true;
        }
        throw watch.Unmapped(type, address, size);
    });
}

bool FaultWatch::OnProtected(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t,
                             void* self) {
    auto& watch = *static_cast<FaultWatch*>(self);
    // The lambda only throws, so its return type is spelled out to give the hook its bool.
    return watch.fence_.Run([&]() -> bool { throw watch.Protected(type, address); });
}

bool FaultWatch::OnInvalidOpcode(uc_engine*, void* self) {
    auto& watch = *static_cast<FaultWatch*>(self);
    return watch.fence_.Run([&]() -> bool {
        const uint32_t eip = watch.engine_.Read(UC_X86_REG_EIP);
        // Zeroed first, so a failed read still leaves defined bytes to print.
        uint8_t code[3] = {};
        uc_mem_read(watch.engine_.get(), eip, code, sizeof code);
        throw watch.names_.Defect("invalid instruction " + Bytes(code, sizeof code), eip);
    });
}

void FaultWatch::OnInterrupt(uc_engine*, uint32_t vector, void* self) {
    auto& watch = *static_cast<FaultWatch*>(self);
    watch.fence_.Run([&] {
        throw watch.names_.Defect(ExceptionName(vector), watch.engine_.Read(UC_X86_REG_EIP));
    });
}

// Looks for two signs: a fault inside the guard region, or ESP already below the stack. The second
// catches a large frame that skipped the guard: with the stack at 0x10000 and ESP at 0xFF00, a
// fault at any address counts. guard_ is read only once stack_ is set, as WatchStack sets both.
bool FaultWatch::StackOverflowed(uint64_t address) const {
    return stack_ != nullptr &&
           (guard_->Contains(address) || engine_.Read(UC_X86_REG_ESP) < stack_->base);
}

GuestDefect FaultWatch::Unmapped(uc_mem_type type, uint64_t address, int size) const {
    const uint32_t eip = engine_.Read(UC_X86_REG_EIP);
    // Tested before the access type, because after an overflow the faulting address alone would
    // point at the wrong cause.
    if (StackOverflowed(address)) {
        return names_.Defect("stack overflow: the stack grew out of the " + stack_->name +
                                 " region at " + HexAddress(stack_->base) + " (ESP " +
                                 HexAddress(engine_.Read(UC_X86_REG_ESP)) + ")",
                             eip);
    }
    const std::string where = HexAddress(static_cast<uint32_t>(address));
    if (type == UC_MEM_FETCH_UNMAPPED) {
        return names_.Defect("jump to unmapped guest memory at " + where, eip);
    }
    return names_.Defect(UnmappedAccess(type == UC_MEM_WRITE_UNMAPPED,
                                        static_cast<uint32_t>(address),
                                        static_cast<unsigned>(size)),
                         eip);
}

GuestDefect FaultWatch::Protected(uc_mem_type type, uint64_t address) const {
    const uint32_t eip = engine_.Read(UC_X86_REG_EIP);
    const std::string where = HexAddress(static_cast<uint32_t>(address));
    // The lookup can find no region, so the name falls back to a general one and the kind is read
    // only after a null test.
    const GuestRegion* region = memory_.Find(address);
    const std::string name = region != nullptr ? region->name : "guest memory";
    if (type == UC_MEM_FETCH_PROT) {
        return names_.Defect("execution of " + name + " at " + where + ", which holds no code",
                             eip);
    }
    if (region != nullptr && region->kind == RegionKind::Flash) {
        return names_.Defect("write to the module's flash at " + where, eip);
    }
    return names_.Defect(std::string(type == UC_MEM_WRITE_PROT ? "write to" : "read of") + " " +
                             name + " at " + where + ", which does not allow it",
                         eip);
}

// An error code from the emulator takes precedence. With UC_ERR_OK the only clue is the code just
// before EIP.
GuestDefect FaultWatch::Unexplained(uc_err error, uint32_t eip) const {
    if (error != UC_ERR_OK) {
        return names_.Defect(std::string("the emulator stopped: ") + uc_strerror(error), eip);
    }
    uint8_t previous = 0;
    // HLT is one byte long and EIP has already moved past it: with EIP at 0xFFD10011, the byte F4
    // at 0xFFD10010 identifies the halt, and the defect names that address. If the byte cannot be
    // read, the general message below is used.
    if (uc_mem_read(engine_.get(), eip - 1, &previous, 1) == UC_ERR_OK && previous == OPCODE_HLT) {
        return names_.Defect("the processor halted (HLT)", eip - 1);
    }
    return names_.Defect("the emulator stopped away from any exit", eip);
}

} // namespace vboard
