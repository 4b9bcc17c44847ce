// Names of the image's symbols as the board reports them: the qualified function name without
// return type, parameters or anonymous namespaces ("ConfigureConsole", "gpio::ProgramPad"), the
// same form the host backend gives for its ELF symbols.
#pragma once

#include <string>
#include <string_view>

namespace vboard {

// Undecorates an MSVC-mangled C++ name ("?ProgramPad@gpio@@YAXI@Z") or a C name ("_memcpy",
// "_Stall@4"). A decoration this does not understand comes back unchanged.
std::string UndecoratedName(std::string_view decorated);

} // namespace vboard
