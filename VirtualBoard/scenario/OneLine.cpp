#include "scenario/OneLine.h"

#include <array>
#include <cstdio>

namespace vboard {

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        switch (c) {
        case '\b':
            line += "\\b";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\f':
            line += "\\f";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            // Tested on the unsigned value, as a plain char may be negative for UTF-8 bytes; 0x80
            // and above pass unchanged.
            if (code < 0x20 || code == 0x7F) {
                std::array<char, 7> escape{};
                std::snprintf(escape.data(), escape.size(), "\\u%04X", code);
                line += escape.data();
            } else {
                line += c;
            }
        }
    }
    return line;
}

} // namespace vboard
