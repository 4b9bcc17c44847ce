/*
 * Turns a code address into text or a defect, trying the linker map first, then the service table,
 * and falling back to the bare address.
 */
#include "image/CodeNames.h"

namespace vboard {

std::string CodeNames::ModuleFunctionAt(uint32_t address) const {
    // Unsigned wrap lets one test cover both ends: an address below moduleBase_ gives a huge
    // difference and fails too.
    if (address - moduleBase_ >= moduleSize_) {
        return "";
    }
    return map_.FunctionAt(address);
}

std::string CodeNames::Describe(uint32_t address) const {
    if (const std::string function = ModuleFunctionAt(address); !function.empty()) {
        return HexAddress(address) + " in " + function;
    }
    if (const BoardService* service = services_.Find(address)) {
        return HexAddress(address) + ", board service " + service->name;
    }
    return HexAddress(address);
}

GuestDefect CodeNames::Defect(const std::string& what, uint32_t instruction) const {
    if (std::string function = ModuleFunctionAt(instruction); !function.empty()) {
        return ModuleCodeDefect(what, instruction, std::move(function));
    }
    return GuestDefect(what + " (instruction at " + Describe(instruction) + ")", instruction, "");
}

} // namespace vboard
