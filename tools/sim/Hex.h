// Hex spellings shared by the reports: registers and codes as 0x-prefixed upper-case numbers of a
// fixed width, byte strings as lower-case digits without separators.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vboard {

// Hex(0xBD40, 4) == "0xBD40"
std::string Hex(uint64_t value, int digits);
// HexBytes({0x01, 0xAB}) == "01ab"
std::string HexBytes(std::span<const uint8_t> bytes);
// A dump for people: lines of 16 bytes, "0010  01 02 ... 08  09 ... 10", each after `indent`.
// Bytes past `limit` are left out and counted on a last line.
std::string HexDump(std::span<const uint8_t> bytes, std::string_view indent, size_t limit);

} // namespace vboard
