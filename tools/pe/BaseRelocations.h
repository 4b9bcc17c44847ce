// The base-relocation table of an IA-32 image and moving the image to another base.
#pragma once

#include "PeImage.h"

#include <cstdint>
#include <vector>

namespace pe {

inline constexpr uint16_t REL_BASED_ABSOLUTE = 0;
inline constexpr uint16_t REL_BASED_HIGHLOW = 3;

// RVAs of the HIGHLOW fixups, in table order. ABSOLUTE entries only pad a block and are skipped.
// Throws FormatError for a malformed table, any other entry type, or a fixup whose four bytes do
// not lie in one section's raw data.
std::vector<uint32_t> HighLowFixups(const Image& image);

// The image's bytes linked for `newBase`: every HIGHLOW fixup moved by the base delta (modulo
// 2^32) and OptionalHeader.ImageBase set.
std::vector<uint8_t> Rebase(const Image& image, uint32_t newBase);

} // namespace pe
