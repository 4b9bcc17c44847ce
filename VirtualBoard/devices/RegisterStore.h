// Register arrays kept from one set of models to the next. A register block built while a store
// is current (RegisterStore::Scope) takes a zeroed array of its size from the store, and gives
// it back zeroed when it goes: a board that is reset builds its new models without allocating
// and zeroing their arrays again (the PCH's sideband ports alone are megabytes of them). Blocks
// built with no store current allocate their own arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace vboard {

class RegisterStore {
public:
    RegisterStore() = default;
    RegisterStore(const RegisterStore&) = delete;
    RegisterStore& operator=(const RegisterStore&) = delete;

    // Makes `store` the one that register blocks built on this thread use, while it lives. The
    // store must outlive every block built under it.
    class Scope {
    public:
        explicit Scope(RegisterStore& store);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RegisterStore* outer_;
    };

    // The store of the innermost live scope on this thread, or null.
    static RegisterStore* Current();

    // `size` zero bytes: a kept array when the store has one of that size, else a new one.
    std::vector<uint8_t> Take(size_t size);
    // Keeps `array`, whose every byte the caller has set back to zero, for the next Take.
    void Give(std::vector<uint8_t> array);

    // Arrays waiting for a block.
    size_t Kept() const;

private:
    std::map<size_t, std::vector<std::vector<uint8_t>>> kept_; // by size
};

} // namespace vboard
