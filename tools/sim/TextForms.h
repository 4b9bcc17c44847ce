// Spellings shared by the reports: registers and codes as 0x-prefixed upper-case numbers of a
// fixed width, byte strings as lower-case digits without separators, and the labelled lines and
// dumps of the text report.
#pragma once

#include "pi/PiTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sim {

// The indent of a section's lines below its heading.
inline constexpr std::string_view INDENT = "  ";

// Hex(0xBD40, 4) == "0xBD40"
std::string Hex(uint64_t value, int digits);
// HexBytes({0x01, 0xAB}) == "01ab"
std::string HexBytes(std::span<const uint8_t> bytes);
// SpacedHexBytes({0x01, 0xAB}) == "01 ab"
std::string SpacedHexBytes(std::span<const uint8_t> bytes);
// A dump for people: lines of 16 bytes, "0010  01 02 ... 08  09 ... 10", each after `indent`.
// Bytes past `limit` are left out and counted on a last line.
std::string HexDump(std::span<const uint8_t> bytes, std::string_view indent, size_t limit);

// Milliseconds(987'654'321) == "987.654 ms"
std::string Milliseconds(uint64_t ns);

// "0x11 BOOT_ON_S3_RESUME"; just the value when it has no name.
std::string WithName(const std::string& value, std::string_view name);
// "2AB86EF5-ECB5-4134-B556-3854CA1FE1B4 EFI_PEI_READ_ONLY_VARIABLE2_PPI"; just the GUID when it
// has no name.
std::string GuidText(const Guid& guid);
// "0x11 BOOT_ON_S3_RESUME"
std::string BootModeText(BootMode mode);
// One "label   value" line; values line up across the report.
std::string Labelled(std::string_view indent, std::string_view label, std::string_view value);

} // namespace sim
