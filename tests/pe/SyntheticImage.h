// A minimal PE32 image fit to execute in place, built byte by byte so that every fixup site and
// its value is known: .text, .rdata and .reloc at RVAs equal to their file offsets, one HIGHLOW
// fixup in .text, two in .rdata, and an ABSOLUTE padding entry whose offset names a dword that
// looks like an address but must never move.
#pragma once

#include <cstdint>
#include <vector>

namespace synthetic {

inline constexpr uint32_t BASE = 0x10000000;
inline constexpr uint32_t TEXT_RVA = 0x200;
inline constexpr uint32_t RDATA_RVA = 0x240;
inline constexpr uint32_t RELOC_RVA = 0x280;
inline constexpr uint32_t SIZE_OF_IMAGE = 0x2A0;

// RVAs of the HIGHLOW fixups, in table order, and the dword the padding entry names.
inline constexpr uint32_t FIXUPS[] = {0x210, 0x240, 0x244};
inline constexpr uint32_t UNRELOCATED_ADDRESS = 0x250;

std::vector<uint8_t> BuildImage(uint32_t base = BASE);

} // namespace synthetic
