// The contents of a board's IPMI FRU EEPROM (Platform Management FRU Information Storage
// Definition 1.0): the 8-byte common header pointing at a board info area right behind it, which
// holds the manufacturer and product name as 8-bit ASCII fields, empty serial number, part number
// and FRU file id fields, the end marker, padding to 8 bytes and the zero checksum. Both areas
// sum to 0 modulo 256. Bytes behind the board area are erased (0xFF).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vboard {

inline constexpr size_t FRU_EEPROM_SIZE = 256;
// A type/length byte holds the field length in bits 5:0.
inline constexpr uint8_t FRU_FIELD_LENGTH_MASK = 0x3F;
inline constexpr size_t FRU_FIELD_MAX_LENGTH = FRU_FIELD_LENGTH_MASK;

using FruImage = std::array<uint8_t, FRU_EEPROM_SIZE>;

// std::invalid_argument for a name longer than FRU_FIELD_MAX_LENGTH.
FruImage BuildFruImage(std::string_view manufacturer, std::string_view product);
// `bytes` from offset 0 and erased bytes after them; std::invalid_argument past 256 bytes.
FruImage RawFruImage(std::span<const uint8_t> bytes);

} // namespace vboard
