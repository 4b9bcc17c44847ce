// A parsed view of a PE32 image file: the header fields and the section table that the XIP
// checks and the rebase need. The bytes stay the image's own; offsets into them are kept so that
// a test or the rebase can patch a field in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

// The file is not a well-formed PE32 image (truncated, bad signature, PE32+, ...).
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr uint16_t MACHINE_I386 = 0x14C;
inline constexpr uint16_t OPTIONAL_MAGIC_PE32 = 0x10B;
inline constexpr uint16_t SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER = 11;
inline constexpr uint16_t FILE_RELOCS_STRIPPED = 0x0001;

inline constexpr uint32_t SCN_CNT_UNINITIALIZED_DATA = 0x00000080;
inline constexpr uint32_t SCN_MEM_WRITE = 0x80000000;

enum class Directory : size_t {
    Import = 1,
    BaseRelocation = 5,
    Tls = 9,
    ImportAddressTable = 12,
    DelayImport = 13,
};

struct DataDirectory {
    uint32_t Rva = 0;
    uint32_t Size = 0;
};

struct Section {
    std::string Name;
    uint32_t VirtualSize = 0;
    uint32_t VirtualAddress = 0;
    uint32_t RawSize = 0;
    uint32_t RawOffset = 0;
    uint32_t Characteristics = 0;
    size_t HeaderOffset = 0; // file offset of this section's row in the section table
};

// File offsets of the header fields that are patched or corrupted in place.
struct HeaderOffsets {
    size_t FileHeader = 0;
    size_t OptionalHeader = 0;
    size_t ImageBase = 0;
    size_t SizeOfImage = 0;
    size_t Subsystem = 0;
    size_t NumberOfSections = 0;
    size_t DataDirectories = 0;
    size_t SectionTable = 0;
};

struct Image {
    std::vector<uint8_t> Bytes;
    HeaderOffsets Offsets;
    uint16_t Machine = 0;
    uint16_t FileCharacteristics = 0;
    uint32_t EntryPoint = 0;
    uint32_t ImageBase = 0;
    uint32_t SectionAlignment = 0;
    uint32_t FileAlignment = 0;
    uint32_t SizeOfImage = 0;
    uint32_t SizeOfHeaders = 0;
    uint16_t Subsystem = 0;
    std::vector<DataDirectory> Directories;
    std::vector<Section> Sections;

    DataDirectory DirectoryEntry(Directory which) const;
    const Section* FindSection(const std::string& name) const;
    // File offset of `length` bytes at `rva`, when they lie in one section's raw data.
    std::optional<size_t> FileOffsetOf(uint32_t rva, uint32_t length) const;
};

// Throws FormatError when the bytes are not a PE32 image.
Image ParseImage(std::vector<uint8_t> bytes);

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

std::string Hex(uint64_t value);

uint16_t Load16(const std::vector<uint8_t>& bytes, size_t offset);
uint32_t Load32(const std::vector<uint8_t>& bytes, size_t offset);
void Store16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void Store32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

} // namespace pe
