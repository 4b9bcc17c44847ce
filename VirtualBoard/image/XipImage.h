// The module's XIP image as it lies in flash: the PE32 file laid out by RVA (the XIP copies are
// linked so that RVA equals file offset, so this is the file itself), its entry point and its
// code sections.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vboard {

struct CodeRange {
    uint32_t address;
    uint32_t size;
};

struct XipImage {
    uint32_t base = 0;
    uint32_t entryPoint = 0;    // guest address
    std::vector<uint8_t> bytes; // SizeOfImage bytes from `base`
    std::vector<CodeRange> code;

    std::span<const uint8_t> BytesOf(const CodeRange& range) const {
        return std::span(bytes).subspan(range.address - base, range.size);
    }
};

// Throws std::runtime_error when the file is not an IA-32 PE32 image linked for `base`.
XipImage LoadXipImage(const std::string& path, uint32_t base);
// The same for an image's bytes; `name` says where they came from in errors.
XipImage LoadXipImage(std::vector<uint8_t> bytes, const std::string& name, uint32_t base);

} // namespace vboard
