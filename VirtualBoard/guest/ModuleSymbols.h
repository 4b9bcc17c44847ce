// The module's functions in this executable, found through its ELF symbol table: the host
// backend's answer to "which module function is at this address".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vboard {

// The module function containing `address`, as its qualified name without return type,
// parameters or anonymous namespaces ("ConfigureConsole", "gpio::ProgramPad"); "" when the
// address is not in a function of the module's host library.
std::string ModuleFunctionName(uint32_t address);

// The comparable form of a demangled C++ function name (see above).
std::string PlainFunctionName(std::string_view demangled);

} // namespace vboard
