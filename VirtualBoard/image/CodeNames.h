// Names of guest code addresses, for defects and for the board's reports: the module function
// from the linker map, or the board service whose entry it is.
#pragma once

#include "guest/GuestDefect.h"
#include "image/LinkerMap.h"
#include "image/ServiceTable.h"

#include <cstdint>
#include <string>

namespace vboard {

class CodeNames {
public:
    CodeNames(const LinkerMap& map, uint32_t moduleBase, uint32_t moduleSize,
              const ServiceTable& services)
        : map_(map), moduleBase_(moduleBase), moduleSize_(moduleSize), services_(services) {}

    // "" when `address` is not module code.
    std::string ModuleFunctionAt(uint32_t address) const;
    // "0xFFD1B234 in gpio::ProgramPad", "0xFEFF0020, board service InstallPpi", "0x00001000".
    std::string Describe(uint32_t address) const;
    // The defect `what`, done by the instruction at `instruction`.
    GuestDefect Defect(const std::string& what, uint32_t instruction) const;

private:
    const LinkerMap& map_;
    uint32_t moduleBase_;
    uint32_t moduleSize_;
    const ServiceTable& services_;
};

} // namespace vboard
