// Our builder of PI firmware volumes (FFS2): a volume header with its block map and checksum,
// then files 8-byte aligned, each with its header checksum, its data checksum (or the fixed
// value when the file carries none) and a valid state, in flash whose erase polarity is one.
// The board places the volumes in guest flash; the foundation's file search walks them.
#pragma once

#include "pi/PiFirmwareVolume.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vboard {

struct FirmwareSection {
    uint8_t type = SECTION_TYPE_RAW;
    std::vector<uint8_t> body; // after the 4-byte section header
    // Non-zero: the body must start at a multiple of this from the start of the file's data (a
    // multiple of 4). An empty raw section before it pads it there.
    uint32_t bodyAlignment = 0;
};

struct FirmwareFile {
    Guid name{};
    uint8_t type = FV_FILETYPE_FREEFORM;
    bool dataChecksum = true; // FFS_ATTRIB_CHECKSUM: the data's checksum is kept
    // Everything after the file header: use FileFromSections for a file of sections.
    std::vector<uint8_t> contents;
    // Where the file header must start in the volume (8-byte aligned): a pad file fills the
    // space from the previous file, which must be nothing or at least a file header long.
    std::optional<uint32_t> offset{};
};

// The offset of each section's body in FileFromSections(sections), in order.
std::vector<size_t> SectionBodyOffsets(std::span<const FirmwareSection> sections);

// Sections end to end, each 4-byte aligned from the first (zero padding between them).
std::vector<uint8_t> FileFromSections(std::span<const FirmwareSection> sections);

// A volume holding `files` in order, erased (0xFF) up to its length: the header and files
// rounded up to 8, one block of that length. Pad files (type 0xF0, a zero name, erased data, no
// data checksum) fill the space before a file placed at an offset. Throws std::length_error when
// a file is too large for a 24-bit size, std::invalid_argument for an offset that cannot be met.
std::vector<uint8_t> BuildFirmwareVolume(std::span<const FirmwareFile> files);

// The 16-bit sum of a volume header's words (zero for a valid header) and the 8-bit sum of a
// file header with its state and data checksum taken as zero (as the header checksum is made).
uint16_t VolumeHeaderSum(std::span<const uint8_t> header);
uint8_t FileHeaderSum(std::span<const uint8_t> header);

} // namespace vboard
