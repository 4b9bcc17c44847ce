// A defect of the guest code that ends the boot: a write to the module's flash, an access to
// memory nothing maps, an invalid instruction, a call that never returns, a stack that outgrows
// cache-as-RAM. The board records it with the boot instead of crashing or hanging.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vboard {

class GuestDefect : public std::runtime_error {
public:
    // `address` is the guest instruction at fault; `function` names the module function there
    // ("" when the address is not module code).
    GuestDefect(const std::string& message, uint32_t address, std::string function)
        : std::runtime_error(message), address_(address), function_(std::move(function)) {}

    uint32_t address() const { return address_; }
    const std::string& function() const { return function_; }

private:
    uint32_t address_;
    std::string function_;
};

std::string HexAddress(uint32_t address); // "0xFFD1B234"

// The words both backends use for an access to memory that nothing maps: "read of unmapped guest
// memory at 0x00000120 (4 bytes)".
std::string UnmappedAccess(bool write, uint32_t address, unsigned bytes);

// The defect `what`, done by the instruction at `instruction`, in `function` of the module ("" when
// it is not module code): "what (instruction at 0xFFD1D8A0 in MmioRead32)".
GuestDefect ModuleCodeDefect(const std::string& what, uint32_t instruction, std::string function);

} // namespace vboard
