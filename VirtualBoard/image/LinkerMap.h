// The image's symbols from lld-link's /map output, moved to the base the image runs at: which
// function an instruction address lies in, for defects and for naming code addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

class LinkerMap {
public:
    LinkerMap() = default;

    // `text` is the map of an image linked at the map's preferred load address; the symbols are
    // moved to `loadBase`. Throws std::runtime_error when the text is not such a map.
    static LinkerMap Parse(std::string_view text, uint32_t loadBase);
    static LinkerMap Load(const std::string& path, uint32_t loadBase);

    // The code symbol at or below `address` in the same code section, undecorated; "" when
    // `address` lies in no code section of the map.
    std::string FunctionAt(uint32_t address) const;
    // The address of the code symbol whose undecorated name is `name`.
    std::optional<uint32_t> AddressOf(std::string_view name) const;

private:
    struct Symbol {
        uint32_t address;
        uint32_t sectionEnd; // first address past the symbol's code section
        std::string name;    // undecorated
    };
    std::vector<Symbol> code_; // by address
};

} // namespace vboard
