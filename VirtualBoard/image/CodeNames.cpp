#include "image/CodeNames.h"

#include <cstdio>

namespace vboard {

std::string HexAddress(uint32_t address) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", address);
    return text;
}

std::string CodeNames::ModuleFunctionAt(uint32_t address) const {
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
    return GuestDefect(what + " (instruction at " + Describe(instruction) + ")", instruction,
                       ModuleFunctionAt(instruction));
}

} // namespace vboard
