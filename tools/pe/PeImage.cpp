/*
 * Parses PE32 files into an Image and supplies the byte-level loads, stores and file access that
 * the other tools build on. Parsing follows the layout of the file: DOS header, PE signature and
 * file header, optional header, data directories, section table. Each step is bounds-checked
 * before its values locate the next one. The Image keeps the raw bytes together with the decoded
 * fields and the file offsets of some of them, so that callers can patch a field without parsing
 * again. Malformed input throws FormatError, and failed file access throws runtime_error.
 */
#include "PeImage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace pe {
namespace {

// Offsets and sizes fixed by the PE format. The field at 0x3C holds the file offset of the PE
// signature, and the data directories of a PE32 optional header start 96 bytes into it.
constexpr size_t DOS_LFANEW = 0x3C;
constexpr size_t FILE_HEADER_SIZE = 20;
constexpr size_t OPTIONAL_DIRECTORIES = 96;
constexpr size_t SECTION_ROW_SIZE = 40;

void Require(const std::vector<uint8_t>& bytes, size_t offset, size_t length, const char* what) {
    // The length is compared with what remains, because offset + length could overflow. In a
    // 100-byte file, offset 98 leaves 2 bytes, so a 4-byte field there throws.
    if (offset > bytes.size() || length > bytes.size() - offset) {
        throw FormatError(std::string("truncated image: ") + what +
                          " lies past the end of the file");
    }
}

std::string SectionName(const std::vector<uint8_t>& bytes, size_t offset) {
    // The field is eight bytes, padded with zeros, and a name of full length has no terminator, so
    // the search is limited to eight. The caller must have checked that the row lies in the file.
    const auto* first = bytes.data() + offset;
    return std::string(first, std::find(first, first + 8, uint8_t{0}));
}

} // namespace

std::string Hex(uint64_t value) {
    // Room for the longest result: "0x", sixteen digits and the terminating zero.
    char text[19];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

uint16_t Load16(const std::vector<uint8_t>& bytes, size_t offset) {
    Require(bytes, offset, 2, "a 16-bit field");
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t Load32(const std::vector<uint8_t>& bytes, size_t offset) {
    Require(bytes, offset, 4, "a 32-bit field");
    // Built byte by byte as little-endian, so the result depends neither on the host's byte order
    // nor on alignment. The casts come before the shifts to keep a high top byte out of the sign
    // bit of an int.
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void Store16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    Require(bytes, offset, 2, "a 16-bit field");
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Store32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    Require(bytes, offset, 4, "a 32-bit field");
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

DataDirectory Image::DirectoryEntry(Directory which) const {
    const auto index = static_cast<size_t>(which);
    // A header may list fewer directories than the format defines. A missing one reads as RVA 0
    // and size 0, which callers treat as empty.
    return index < Directories.size() ? Directories[index] : DataDirectory{};
}

const Section* Image::FindSection(const std::string& name) const {
    const auto found = std::ranges::find(Sections, name, &Section::Name);
    // The first section of that name wins. The pointer refers into Sections and is valid only
    // while that vector lives unchanged.
    return found == Sections.end() ? nullptr : &*found;
}

std::optional<size_t> Image::FileOffsetOf(uint32_t rva, uint32_t length) const {
    for (const auto& section : Sections) {
        const uint64_t start = section.VirtualAddress;
        // Only bytes both stored in the file and part of the section count. For RVA 0x1000, raw
        // size 0x200 and virtual size 0x1F0 the end is 0x11F0, so a 4-byte range may start at
        // 0x11EC but not at 0x11ED.
        const uint64_t end = start + std::min(section.RawSize, section.VirtualSize);
        if (rva >= start && uint64_t{rva} + length <= end) {
            return section.RawOffset + (rva - section.VirtualAddress);
        }
    }
    return std::nullopt;
}

Image ParseImage(std::vector<uint8_t> bytes) {
    Image image;
    image.Bytes = std::move(bytes);
    // Refers to the bytes in their final place; the parameter has been moved from and must not be
    // read any more.
    const auto& b = image.Bytes;
    Require(b, 0, DOS_LFANEW + 4, "the DOS header");
    if (b[0] != 'M' || b[1] != 'Z') {
        throw FormatError("not a PE image: no MZ signature");
    }
    const size_t peHeader = Load32(b, DOS_LFANEW);
    Require(b, peHeader, 4 + FILE_HEADER_SIZE, "the PE file header");
    if (Load32(b, peHeader) != 0x00004550) {
        throw FormatError("not a PE image: no PE signature");
    }

    auto& o = image.Offsets;
    o.FileHeader = peHeader + 4;
    o.NumberOfSections = o.FileHeader + 2;
    o.OptionalHeader = o.FileHeader + FILE_HEADER_SIZE;
    image.Machine = Load16(b, o.FileHeader);
    const uint16_t sectionCount = Load16(b, o.NumberOfSections);
    const uint16_t optionalSize = Load16(b, o.FileHeader + 16);
    image.FileCharacteristics = Load16(b, o.FileHeader + 18);

    const uint16_t magic = Load16(b, o.OptionalHeader);
    if (magic != OPTIONAL_MAGIC_PE32) {
        throw FormatError("not PE32: optional header magic is " + Hex(magic) + ", not " +
                          Hex(OPTIONAL_MAGIC_PE32));
    }
    // This minimum guarantees that the fixed fields read below lie inside the header, and it keeps
    // the subtraction in the directory check from going negative.
    if (optionalSize < OPTIONAL_DIRECTORIES) {
        throw FormatError("optional header of " + std::to_string(optionalSize) +
                          " bytes is too small for PE32");
    }
    Require(b, o.OptionalHeader, optionalSize, "the optional header");
    o.ImageBase = o.OptionalHeader + 28;
    o.SizeOfImage = o.OptionalHeader + 56;
    o.Subsystem = o.OptionalHeader + 68;
    o.DataDirectories = o.OptionalHeader + OPTIONAL_DIRECTORIES;
    image.EntryPoint = Load32(b, o.OptionalHeader + 16);
    image.ImageBase = Load32(b, o.ImageBase);
    image.SectionAlignment = Load32(b, o.OptionalHeader + 32);
    image.FileAlignment = Load32(b, o.OptionalHeader + 36);
    image.SizeOfImage = Load32(b, o.SizeOfImage);
    image.SizeOfHeaders = Load32(b, o.OptionalHeader + 60);
    image.Subsystem = Load16(b, o.Subsystem);

    const uint32_t directoryCount = Load32(b, o.OptionalHeader + 92);
    // Directories take 8 bytes each: an optional header of 224 bytes has room for (224 - 96) / 8 =
    // 16.
    if (directoryCount > (optionalSize - OPTIONAL_DIRECTORIES) / 8) {
        throw FormatError(std::to_string(directoryCount) +
                          " data directories do not fit in the optional header");
    }
    for (uint32_t i = 0; i < directoryCount; ++i) {
        const size_t row = o.DataDirectories + 8 * i;
        image.Directories.push_back({Load32(b, row), Load32(b, row + 4)});
    }

    // The table starts after the optional header's stated size, not after the last directory, as
    // the header may be longer than its directories need.
    o.SectionTable = o.OptionalHeader + optionalSize;
    Require(b, o.SectionTable, SECTION_ROW_SIZE * sectionCount, "the section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const size_t row = o.SectionTable + SECTION_ROW_SIZE * i;
        Section section{.Name = SectionName(b, row),
                        .VirtualSize = Load32(b, row + 8),
                        .VirtualAddress = Load32(b, row + 12),
                        .RawSize = Load32(b, row + 16),
                        .RawOffset = Load32(b, row + 20),
                        .Characteristics = Load32(b, row + 36),
                        .HeaderOffset = row};
        // Checked once here, so that offsets later derived from a section's raw data stay within
        // the file. A section with raw size 0 and offset 0 passes.
        Require(b, section.RawOffset, section.RawSize, ("the raw data of " + section.Name).c_str());
        image.Sections.push_back(std::move(section));
    }
    return image;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here, because writing to a stream that did not open leaves it in
    // the failed state.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace pe
