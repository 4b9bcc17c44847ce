/*
 * Sorts each line of an lld-link map by its shape into preferred base, section or symbol, and
 * keeps the symbols of code sections, moved to the load base. Symbols are joined to their sections
 * only after the last line, so the order of the tables in the text does not matter. The result is
 * one vector sorted by address, which FunctionAt searches by halves and AddressOf from the front.
 */
#include "image/LinkerMap.h"

#include "image/MsvcNames.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vboard {
namespace {

// " 0001:00000000 00000026H .text                   CODE"
struct SectionLine {
    uint32_t section;
    uint32_t offset;
    uint32_t length;
    bool code;
};

// " 0001:00000014       _BoardInitPeiEntryPoint    00000000ffd1ab54     m.obj"
struct SymbolLine {
    uint32_t section;
    uint32_t offset;
    std::string decorated;
    uint64_t address;
};

bool IsHex(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Exactly four hex digits, a colon and eight hex digits, so neither conversion can throw or
// overflow: "0001:00000014" gives section 1, offset 0x14.
bool ParseSectionOffset(const std::string& field, uint32_t& section, uint32_t& offset) {
    if (field.size() != 13 || field[4] != ':' || !IsHex(field.substr(0, 4)) ||
        !IsHex(field.substr(5))) {
        return false;
    }
    section = static_cast<uint32_t>(std::stoul(field.substr(0, 4), nullptr, 16));
    offset = static_cast<uint32_t>(std::stoul(field.substr(5), nullptr, 16));
    return true;
}

std::optional<SectionLine> ParseSectionLine(const std::string& line) {
    std::istringstream words(line);
    std::string where, length, name, type;
    SectionLine parsed{};
    // Section and symbol lines both begin with section:offset; the second word tells them apart,
    // here eight hex digits and an H.
    if (!(words >> where >> length >> name >> type) || length.size() != 9 || length.back() != 'H' ||
        !IsHex(std::string_view(length).substr(0, 8)) ||
        !ParseSectionOffset(where, parsed.section, parsed.offset)) {
        return std::nullopt;
    }
    parsed.length = static_cast<uint32_t>(std::stoul(length.substr(0, 8), nullptr, 16));
    parsed.code = type == "CODE";
    return parsed;
}

std::optional<SymbolLine> ParseSymbolLine(const std::string& line) {
    std::istringstream words(line);
    std::string where, decorated, address;
    SymbolLine parsed{};
    if (!(words >> where >> decorated >> address) ||
        !ParseSectionOffset(where, parsed.section, parsed.offset) || !IsHex(address)) {
        return std::nullopt;
    }
    parsed.decorated = decorated;
    parsed.address = std::stoull(address, nullptr, 16);
    return parsed;
}

} // namespace

LinkerMap LinkerMap::Parse(std::string_view text, uint32_t loadBase) {
    std::istringstream lines{std::string(text)};
    std::optional<uint64_t> preferredBase;
    std::map<uint32_t, std::pair<uint32_t, bool>> sectionExtent; // section: end offset, code
    std::vector<SymbolLine> symbols;
    constexpr std::string_view PREFERRED = "Preferred load address is ";
    for (std::string line; std::getline(lines, line);) {
        if (const size_t at = line.find(PREFERRED); at != std::string::npos) {
            preferredBase = std::stoull(line.substr(at + PREFERRED.size()), nullptr, 16);
        } else if (auto section = ParseSectionLine(line)) {
            // A section may be listed in several pieces, and a new entry starts as {0, false}.
            // Pieces at 0 of length 0x26 and at 0x30 of length 0x10 give the end 0x40; one CODE
            // piece marks the whole section as code.
            auto& [end, code] = sectionExtent[section->section];
            end = std::max(end, section->offset + section->length);
            code = code || section->code;
        } else if (auto symbol = ParseSymbolLine(line)) {
            symbols.push_back(std::move(*symbol));
        }
    }
    if (!preferredBase) {
        throw std::runtime_error("not an lld-link map: no preferred load address");
    }
    LinkerMap map;
    // Unsigned wrap-around lets the image move down as well as up: from 0xffd00000 to 0x00400000
    // the shift is 0x00700000, and 0xffd1ab54 becomes 0x0041ab54.
    const uint32_t shift = loadBase - static_cast<uint32_t>(*preferredBase);
    for (const SymbolLine& symbol : symbols) {
        const auto section = sectionExtent.find(symbol.section);
        if (section == sectionExtent.end() || !section->second.second) {
            continue;
        }
        const uint32_t address = static_cast<uint32_t>(symbol.address) + shift;
        // With offset 0x14 at 0xffd1ab54 the section starts at 0xffd1ab40; a section end of 0x26
        // then gives 0xffd1ab66.
        const uint32_t sectionStart = address - symbol.offset;
        map.code_.push_back(
            {address, sectionStart + section->second.first, UndecoratedName(symbol.decorated)});
    }
    // FunctionAt's binary search needs this order. Symbols that share an address keep their order
    // in the map, and FunctionAt reports the last of them.
    std::ranges::stable_sort(map.code_, {}, &Symbol::address);
    return map;
}

LinkerMap LinkerMap::Load(const std::string& path, uint32_t loadBase) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot read the linker map " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), loadBase);
}

std::string LinkerMap::FunctionAt(uint32_t address) const {
    // The first symbol above the address; the one before it is the nearest at or below.
    auto next = std::ranges::upper_bound(code_, address, {}, &Symbol::address);
    if (next == code_.begin()) {
        return "";
    }
    const Symbol& symbol = *std::prev(next);
    // Past the end of its section the nearest symbol no longer covers the address.
    return address < symbol.sectionEnd ? symbol.name : "";
}

std::optional<uint32_t> LinkerMap::AddressOf(std::string_view name) const {
    // When several symbols have the same undecorated name, the one at the lowest address is found.
    auto found = std::ranges::find(code_, name, &Symbol::name);
    if (found == code_.end()) {
        return std::nullopt;
    }
    return found->address;
}

} // namespace vboard
