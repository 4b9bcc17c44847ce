// The CRC-32 of EFI table headers (IEEE 802.3 polynomial, reflected, inverted in and out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vboard {

uint32_t Crc32(std::span<const std::byte> bytes);

} // namespace vboard
