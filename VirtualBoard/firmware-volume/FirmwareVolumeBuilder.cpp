/*
 * Builds firmware images in memory in two layers: sections joined into a file's contents, and
 * files placed in a volume. FileFromSections and SectionBodyOffsets both run LayOutSections, so
 * the bytes and the offsets agree. BuildFirmwareVolume has PlanVolume settle every position and
 * the total length first, then allocates the volume once, filled with erased bytes, and writes the
 * header, its checksum and the files into it. Alignment gaps between files are never written and
 * so stay erased.
 */
#include "firmware-volume/FirmwareVolumeBuilder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace vboard {
namespace {

constexpr uint32_t BLOCK_MAP_BYTES = 2 * sizeof(FirmwareVolumeBlockMapEntry); // one entry, end
constexpr uint32_t VOLUME_HEADER_BYTES = sizeof(FirmwareVolumeHeader) + BLOCK_MAP_BYTES;
constexpr uint32_t SECTION_HEADER_BYTES = 4;
constexpr uint32_t MAX_FFS_SIZE = 0xFFFFFF;
constexpr uint8_t ERASED = 0xFF;
// Header construction, header valid and data valid, in flash erased to ones.
constexpr uint8_t VALID_FILE_STATE =
    static_cast<uint8_t>(~(FILE_HEADER_CONSTRUCTION | FILE_HEADER_VALID | FILE_DATA_VALID));

// Works for any alignment but 0, powers of two or not: 61 aligned to 8 gives 64, and 64 stays 64.
size_t AlignUp(size_t value, size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Overwrites bytes that must already exist; it never grows the vector, so callers resize first.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, const T& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

} // namespace

namespace {

// The contents of a file of `sections`, and where each section's body lies in them.
std::vector<uint8_t> LayOutSections(std::span<const FirmwareSection> sections,
                                    std::vector<size_t>& bodyOffsets) {
    std::vector<uint8_t> contents;
    const auto putSection = [&contents](uint8_t type, std::span<const uint8_t> body) {
        // Padding goes before a section, not after it, so the contents end with the last section's
        // body and no filler.
        contents.resize(AlignUp(contents.size(), FFS_SECTION_ALIGNMENT), 0);
        const size_t size = SECTION_HEADER_BYTES + body.size();
        if (size > MAX_FFS_SIZE) {
            throw std::length_error("a section too large for a 24-bit size");
        }
        const auto word =
            static_cast<uint32_t>(FFS_SIZE.Value(size) | FFS_SECTION_TYPE.Value(type));
        const size_t at = contents.size();
        contents.resize(at + SECTION_HEADER_BYTES);
        Put(contents, at, word);
        contents.insert(contents.end(), body.begin(), body.end());
    };
    for (const FirmwareSection& section : sections) {
        const size_t at = AlignUp(contents.size(), FFS_SECTION_ALIGNMENT);
        if (section.bodyAlignment != 0) {
            const size_t alignment = section.bodyAlignment;
            // Aligns the body, not the section header, counted from the start of the contents.
            // With an alignment of 16 at offset 0 the body would land at 4, so pad is 12: a raw
            // section of 4 header bytes and 8 zeros, then the real header at 12 and its body at
            // 16.
            size_t pad = (alignment - (at + SECTION_HEADER_BYTES) % alignment) % alignment;
            // A filler section cannot be shorter than its own header, so a smaller pad grows by
            // one alignment.
            if (pad != 0 && pad < SECTION_HEADER_BYTES) {
                pad += alignment;
            }
            if (pad != 0) {
                putSection(SECTION_TYPE_RAW, std::vector<uint8_t>(pad - SECTION_HEADER_BYTES, 0));
            }
        }
        putSection(section.type, section.body);
        // Worked out backwards from the end once the section is in place, which takes in whatever
        // padding went before it.
        bodyOffsets.push_back(contents.size() - section.body.size());
    }
    return contents;
}

} // namespace

std::vector<uint8_t> FileFromSections(std::span<const FirmwareSection> sections) {
    std::vector<size_t> bodyOffsets;
    return LayOutSections(sections, bodyOffsets);
}

std::vector<size_t> SectionBodyOffsets(std::span<const FirmwareSection> sections) {
    std::vector<size_t> bodyOffsets;
    (void)LayOutSections(sections, bodyOffsets);
    return bodyOffsets;
}

// Adds little-endian 16-bit words modulo 65536 and leaves out an odd last byte. A header with its
// checksum filled in sums to 0.
uint16_t VolumeHeaderSum(std::span<const uint8_t> header) {
    uint16_t sum = 0;
    for (size_t at = 0; at + 1 < header.size(); at += 2) {
        sum = static_cast<uint16_t>(sum + (header[at] | header[at + 1] << 8));
    }
    return sum;
}

// Leaves out the file checksum and the last header byte, which holds the state, so neither affects
// the header checksum. The header checksum itself is counted: a finished header sums to 0.
uint8_t FileHeaderSum(std::span<const uint8_t> header) {
    uint8_t sum = 0;
    for (size_t at = 0; at < header.size(); ++at) {
        if (at != offsetof(FfsFileHeader, FileChecksum) && at != sizeof(FfsFileHeader) - 1) {
            sum = static_cast<uint8_t>(sum + header[at]);
        }
    }
    return sum;
}

namespace {

// Where each file's header starts, a pad file before it where it is placed further on, and the
// volume's length.
struct VolumePlan {
    std::vector<size_t> padAt; // per file: where its pad file starts, or its own offset
    std::vector<size_t> fileAt;
    size_t length = 0;
};

VolumePlan PlanVolume(std::span<const FirmwareFile> files) {
    VolumePlan plan;
    size_t at = VOLUME_HEADER_BYTES;
    for (const FirmwareFile& file : files) {
        at = AlignUp(at, FFS_FILE_ALIGNMENT);
        plan.padAt.push_back(at);
        if (file.offset) {
            // Wraps around when the offset asked for lies before the current position, but the
            // first test below then refuses the file before gap is used.
            const size_t gap = *file.offset - at;
            if (*file.offset < at || *file.offset % FFS_FILE_ALIGNMENT != 0 ||
                (gap != 0 && gap < sizeof(FfsFileHeader))) {
                throw std::invalid_argument("a firmware file cannot start at the offset asked");
            }
            at = *file.offset;
        }
        plan.fileAt.push_back(at);
        at += sizeof(FfsFileHeader) + file.contents.size();
    }
    plan.length = AlignUp(at, FFS_FILE_ALIGNMENT);
    return plan;
}

void PutFile(std::vector<uint8_t>& volume, size_t at, const FirmwareFile& file) {
    const size_t size = sizeof(FfsFileHeader) + file.contents.size();
    if (size > MAX_FFS_SIZE) {
        throw std::length_error("a firmware file too large for a 24-bit size");
    }
    FfsFileHeader fileHeader{};
    fileHeader.Name = file.name;
    fileHeader.Type = file.type;
    fileHeader.Attributes = file.dataChecksum ? FFS_ATTRIB_CHECKSUM : 0;
    fileHeader.SizeAndState = static_cast<uint32_t>(FFS_SIZE.Value(size));
    // Written twice: this first copy, with its checksum still 0, gives FileHeaderSum the bytes to
    // add up, and the second carries the checksums and the state.
    Put(volume, at, fileHeader);
    const uint8_t headerSum = FileHeaderSum({volume.data() + at, sizeof(FfsFileHeader)});
    // The value that brings the sum to 0 modulo 256: 0x3A gives 0xC6, and a sum of 0 gives 0x100,
    // which the cast turns into 0.
    fileHeader.HeaderChecksum = static_cast<uint8_t>(0x100 - headerSum);
    fileHeader.FileChecksum =
        file.dataChecksum ? static_cast<uint8_t>(0x100 - std::accumulate(file.contents.begin(),
                                                                         file.contents.end(), 0u))
                          : FFS_FIXED_CHECKSUM;
    fileHeader.SizeAndState =
        static_cast<uint32_t>(FFS_SIZE.Value(size) | FFS_FILE_STATE.Value(VALID_FILE_STATE));
    Put(volume, at, fileHeader);
    // A file may be empty (its contents' data() is then null, which memcpy may not be given).
    std::copy(file.contents.begin(), file.contents.end(),
              volume.begin() + static_cast<std::ptrdiff_t>(at + sizeof(FfsFileHeader)));
}

} // namespace

std::vector<uint8_t> BuildFirmwareVolume(std::span<const FirmwareFile> files) {
    const VolumePlan plan = PlanVolume(files);
    const size_t length = plan.length;
    std::vector<uint8_t> volume(length, ERASED);

    FirmwareVolumeHeader header{};
    header.FileSystemGuid = FIRMWARE_FILE_SYSTEM2_GUID;
    header.FvLength = length;
    header.Signature = FIRMWARE_VOLUME_SIGNATURE;
    header.Attributes =
        FVB2_READ_STATUS | FVB2_MEMORY_MAPPED | FVB2_ERASE_POLARITY | FVB2_ALIGNMENT_8;
    header.HeaderLength = VOLUME_HEADER_BYTES;
    header.Revision = FIRMWARE_VOLUME_REVISION;
    Put(volume, 0, header);
    // Describes the volume as one block of its whole length; the zero entry after it ends the map.
    Put(volume, sizeof(FirmwareVolumeHeader),
        FirmwareVolumeBlockMapEntry{1, static_cast<uint32_t>(length)});
    Put(volume, sizeof(FirmwareVolumeHeader) + sizeof(FirmwareVolumeBlockMapEntry),
        FirmwareVolumeBlockMapEntry{0, 0});
    // Comes after the block map, which the sum covers, and while the checksum field is still 0.
    const auto checksum =
        static_cast<uint16_t>(0x10000 - VolumeHeaderSum({volume.data(), VOLUME_HEADER_BYTES}));
    Put(volume, offsetof(FirmwareVolumeHeader, Checksum), checksum);

    for (size_t index = 0; index < files.size(); ++index) {
        // PlanVolume has made sure that a gap is 0 or at least a file header long, so the
        // subtraction for the pad's contents cannot wrap. A gap of 40 becomes a 24-byte header and
        // 16 erased bytes.
        const size_t gap = plan.fileAt[index] - plan.padAt[index];
        if (gap != 0) {
            const FirmwareFile pad{.name = {},
                                   .type = FV_FILETYPE_FFS_PAD,
                                   .dataChecksum = false,
                                   .contents =
                                       std::vector<uint8_t>(gap - sizeof(FfsFileHeader), ERASED)};
            PutFile(volume, plan.padAt[index], pad);
        }
        PutFile(volume, plan.fileAt[index], files[index]);
    }
    return volume;
}

} // namespace vboard
