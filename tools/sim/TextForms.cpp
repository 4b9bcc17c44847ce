/*
 * Formats numbers, byte strings, GUIDs and labelled lines for the reports. The functions keep no
 * state and build on each other: GuidText and BootModeText pass through WithName, and HexDump
 * prints its groups with SpacedHexBytes.
 */
#include "TextForms.h"

#include "scenario/PiNames.h"

#include <fmt/format.h>

#include <algorithm>

namespace sim {

namespace {

// Counts the space after the label, which is why Labelled pads to one less.
constexpr size_t LABEL_WIDTH = 20;
constexpr size_t DUMP_LINE = 16;
constexpr size_t DUMP_GROUP = 8;

} // namespace

std::string Hex(uint64_t value, int digits) {
    // The digits are a minimum: a value that needs more is printed in full, so Hex(0x12345, 4)
    // gives "0x12345".
    return fmt::format("0x{:0{}X}", value, digits);
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, ""));
}

std::string SpacedHexBytes(std::span<const uint8_t> bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

std::string HexDump(std::span<const uint8_t> bytes, std::string_view indent, size_t limit) {
    std::string text;
    const auto shown = bytes.first(std::min(bytes.size(), limit));
    for (size_t line = 0; line < shown.size(); line += DUMP_LINE) {
        text += fmt::format("{}{:04x}", indent, line);
        // Both bounds are cut to what is left: 20 bytes give a line of 8 and 8, then a line "0010"
        // with one group of 4.
        for (size_t group = line; group < std::min(shown.size(), line + DUMP_LINE);
             group += DUMP_GROUP) {
            text += "  " + SpacedHexBytes(
                               shown.subspan(group, std::min(DUMP_GROUP, shown.size() - group)));
        }
        text += '\n';
    }
    if (shown.size() < bytes.size()) {
        text += fmt::format("{}... {} more bytes (the JSON report has them all)\n", indent,
                            bytes.size() - shown.size());
    }
    return text;
}

std::string Milliseconds(uint64_t ns) {
    return fmt::format("{:.3f} ms", static_cast<double>(ns) / 1e6);
}

std::string WithName(const std::string& value, std::string_view name) {
    return name.empty() ? value : fmt::format("{} {}", value, name);
}

std::string GuidText(const Guid& guid) {
    return WithName(vboard::FormatGuid(guid), vboard::GuidName(guid));
}

std::string BootModeText(BootMode mode) {
    return WithName(Hex(mode, 2), vboard::BootModeName(mode));
}

// A label as long as the column still gets one space before its value.
std::string Labelled(std::string_view indent, std::string_view label, std::string_view value) {
    // A longer label is not cut; it pushes its value to the right.
    return fmt::format("{}{:<{}} {}\n", indent, label, LABEL_WIDTH - 1, value);
}

} // namespace sim
