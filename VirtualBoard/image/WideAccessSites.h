// The module's 64-bit device accesses are the x87 unit's 64-bit integer load and store (FILD and
// FISTP of an m64 operand), single 8-byte accesses that the emulator hands to device memory as
// two 4-byte callbacks. Each such instruction gets a code hook that works out its memory operand
// before it runs, so the bus sees one access at full width.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vboard {

// A 32-bit memory operand: base + index * scale + displacement (flat segments).
struct MemoryOperand {
    std::optional<uint8_t> base; // general register in ModR/M order
    std::optional<uint8_t> index;
    uint8_t scale = 1;
    uint32_t displacement = 0;
};

struct WideAccessSite {
    uint32_t address;
    bool store; // FISTP m64 (else FILD m64)
    MemoryOperand operand;
};

// Every place in `code` (guest bytes at `address`) whose bytes encode FILD m64 or FISTP m64
// without prefixes. As with the emulated instructions, a site inside another instruction's bytes
// is harmless: no instruction starts there, so its hook never fires.
std::vector<WideAccessSite> FindWideAccessSites(std::span<const uint8_t> code, uint32_t address);

} // namespace vboard
