/*
 * Lays a PE32 file out by RVA in a zero-filled buffer and notes its code sections as guest
 * addresses. The path overload reads the file and hands its bytes to the other, which refuses a
 * different link base because it applies no relocations.
 */
#include "image/XipImage.h"

#include "PeImage.h"

#include <algorithm>
#include <stdexcept>

namespace vboard {
namespace {

constexpr uint32_t SCN_CNT_CODE = 0x00000020;
constexpr uint32_t SCN_MEM_EXECUTE = 0x20000000;

} // namespace

XipImage LoadXipImage(const std::string& path, uint32_t base) {
    return LoadXipImage(pe::ReadFileBytes(path), path, base);
}

XipImage LoadXipImage(std::vector<uint8_t> bytes, const std::string& path, uint32_t base) {
    const pe::Image file = pe::ParseImage(std::move(bytes));
    if (file.Machine != pe::MACHINE_I386) {
        throw std::runtime_error(path + " is not an IA-32 image");
    }
    if (file.ImageBase != base) {
        throw std::runtime_error(path + " is linked for " + pe::Hex(file.ImageBase) + ", not " +
                                 pe::Hex(base));
    }
    XipImage image;
    image.base = base;
    image.entryPoint = base + file.EntryPoint;
    image.bytes.assign(file.SizeOfImage, 0);
    const auto place = [&](uint32_t rva, uint32_t offset, uint32_t length) {
        // Sums are taken in 64 bits so that they cannot wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in
        // 32 bits and pass.
        if (uint64_t{offset} + length > file.Bytes.size() ||
            uint64_t{rva} + length > image.bytes.size()) {
            throw std::runtime_error(path + ": a section lies outside the file or the image");
        }
        std::copy_n(file.Bytes.begin() + offset, length, image.bytes.begin() + rva);
    };
    place(0, 0, std::min<uint32_t>(file.SizeOfHeaders, file.SizeOfImage));
    for (const pe::Section& section : file.Sections) {
        place(section.VirtualAddress, section.RawOffset,
              std::min(section.RawSize, section.VirtualSize));
        // The copy stops at the shorter of raw and virtual size, so a zero-filled tail is checked
        // here; BytesOf later spans the full virtual size.
        if (uint64_t{section.VirtualAddress} + section.VirtualSize > file.SizeOfImage) {
            throw std::runtime_error(path + ": section " + section.Name + " ends past the image");
        }
        if (section.Characteristics & (SCN_CNT_CODE | SCN_MEM_EXECUTE)) {
            image.code.push_back({base + section.VirtualAddress, section.VirtualSize});
        }
    }
    return image;
}

} // namespace vboard
