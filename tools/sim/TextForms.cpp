#include "TextForms.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

constexpr size_t LABEL_WIDTH = 20;

} // namespace

std::string Hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xF];
    }
    return text;
}

std::string HexDump(std::span<const uint8_t> bytes, std::string_view indent, size_t limit) {
    std::string text;
    const size_t shown = std::min(bytes.size(), limit);
    for (size_t line = 0; line < shown; line += 16) {
        char offset[16];
        std::snprintf(offset, sizeof offset, "%04zx", line);
        text += indent;
        text += offset;
        for (size_t i = line; i < std::min(shown, line + 16); ++i) {
            text += i % 8 == 0 ? "  " : " ";
            text += HexBytes(bytes.subspan(i, 1));
        }
        text += '\n';
    }
    if (shown < bytes.size()) {
        text += std::string(indent) + "... " + std::to_string(bytes.size() - shown) +
                " more bytes (the JSON report has them all)\n";
    }
    return text;
}

std::string WithName(const std::string& value, std::string_view name) {
    return name.empty() ? value : value + " " + std::string(name);
}

std::string Labelled(std::string_view indent, std::string_view label, std::string_view value) {
    std::string line(indent);
    line += label;
    line.append(label.size() < LABEL_WIDTH ? LABEL_WIDTH - label.size() : 1, ' ');
    line += value;
    return line + '\n';
}

} // namespace sim
