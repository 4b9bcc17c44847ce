/*
 * Formats guest addresses and wraps an access description and its instruction into a GuestDefect.
 */
#include "guest/GuestDefect.h"

#include <cstdio>

namespace vboard {

std::string HexAddress(uint32_t address) {
    // Two characters of prefix, eight digits and the terminating null.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", address);
    return text;
}

std::string UnmappedAccess(bool write, uint32_t address, unsigned bytes) {
    return std::string(write ? "write" : "read") + " of unmapped guest memory at " +
           HexAddress(address) + " (" + std::to_string(bytes) + " bytes)";
}

GuestDefect ModuleCodeDefect(const std::string& what, uint32_t instruction, std::string function) {
    // This reads the function name, so it must run before the name is moved into the defect.
    const std::string where = HexAddress(instruction) + (function.empty() ? "" : " in " + function);
    return GuestDefect(what + " (instruction at " + where + ")", instruction, std::move(function));
}

} // namespace vboard
