// Our builder of PI firmware volumes (FFS2): a volume header with its block map and checksum,
// then files 8-byte aligned, each with its header checksum, its data checksum (or the fixed
// value when the file carries none) and a valid state, in flash whose erase polarity is one.
// The board places the volumes in guest flash; the foundation's file search walks them.
#pragma once

#include "pi/PiFirmwareVolume.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vboard {

struct FirmwareSection {
    uint8_t type = SECTION_TYPE_RAW;
    std::vector<uint8_t> body; // after the 4-byte section header
};

struct FirmwareFile {
    Guid name{};
    uint8_t type = FV_FILETYPE_FREEFORM;
    bool dataChecksum = true; // FFS_ATTRIB_CHECKSUM: the data's checksum is kept
    // Everything after the file header: use FileFromSections for a file of sections.
    std::vector<uint8_t> contents;
};

// Sections end to end, each 4-byte aligned from the first (zero padding between them).
std::vector<uint8_t> FileFromSections(std::span<const FirmwareSection> sections);

// A volume holding `files` in order, erased (0xFF) up to its length: the header and files
// rounded up to 8, one block of that length. Throws std::length_error when a file is too large
// for a 24-bit size.
std::vector<uint8_t> BuildFirmwareVolume(std::span<const FirmwareFile> files);

// The 16-bit sum of a volume header's words (zero for a valid header) and the 8-bit sum of a
// file header with its state and data checksum taken as zero (as the header checksum is made).
uint16_t VolumeHeaderSum(std::span<const uint8_t> header);
uint8_t FileHeaderSum(std::span<const uint8_t> header);

} // namespace vboard
