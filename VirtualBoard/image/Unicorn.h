// Ownership of one Unicorn engine in 32-bit protected mode with flat segments, and the few
// register and error helpers the image backend uses everywhere.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <string_view>

namespace vboard {

// Throws std::runtime_error naming `what` when `error` is not UC_ERR_OK.
void CheckUnicorn(uc_err error, std::string_view what);

class Unicorn {
public:
    Unicorn();
    ~Unicorn();
    Unicorn(const Unicorn&) = delete;
    Unicorn& operator=(const Unicorn&) = delete;

    uc_engine* get() const { return engine_; }

    uint32_t Read(uc_x86_reg reg) const;
    void Write(uc_x86_reg reg, uint32_t value);

    // One hook for every address in [begin, end]; `extra` is the instruction id of UC_HOOK_INSN.
    template <typename Callback>
    uc_hook AddHook(int type, Callback callback, void* user, uint64_t begin, uint64_t end) {
        uc_hook hook;
        CheckUnicorn(
            uc_hook_add(engine_, &hook, type, reinterpret_cast<void*>(callback), user, begin, end),
            "adding a hook");
        return hook;
    }
    void RemoveHook(uc_hook hook) { CheckUnicorn(uc_hook_del(engine_, hook), "removing a hook"); }
    // Drops the translated code of [begin, end), so the next run there translates it again.
    void ForgetCode(uint64_t begin, uint64_t end) {
        CheckUnicorn(uc_ctl_remove_cache(engine_, begin, end), "dropping translated code");
    }
    template <typename Callback>
    void AddInstructionHook(int instruction, Callback callback, void* user) {
        uc_hook hook;
        CheckUnicorn(uc_hook_add(engine_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(callback),
                                 user, uint64_t{1}, uint64_t{0}, instruction),
                     "adding an instruction hook");
    }

private:
    uc_engine* engine_ = nullptr;
};

// The general registers in the order of the ModR/M register field.
inline constexpr uc_x86_reg GENERAL_REGISTERS[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                                    UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                                                    UC_X86_REG_ESI, UC_X86_REG_EDI};

} // namespace vboard
