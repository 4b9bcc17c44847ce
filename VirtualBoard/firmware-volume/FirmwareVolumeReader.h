// Reading a PI firmware volume (FFS2) from its bytes as the foundation walks one: the header and
// its checksum, then the files 8-byte aligned up to the volume's end or erased flash, each with
// its header checksum, data checksum and state checked, and the sections of the file types that
// hold sections. Every fault found is listed; a walk stops only where the bytes give no next file.
#pragma once

#include "pi/PiFirmwareVolume.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vboard {

struct SectionView {
    uint8_t type = 0;
    size_t bodyOffset = 0; // in the volume, after the 4-byte header
    size_t bodySize = 0;
};

struct FileView {
    Guid name{};
    uint8_t type = 0;
    uint8_t attributes = 0;
    uint8_t state = 0; // as stored (erase polarity one: the complement of the state bits)
    size_t offset = 0; // of the file header in the volume
    size_t size = 0;   // header included
    bool headerChecksumOk = true;
    bool dataChecksumOk = true;
    bool stateValid = true;
    std::vector<SectionView> sections; // in order; empty for raw and pad files
};

struct VolumeView {
    uint64_t length = 0;
    uint16_t headerLength = 0;
    bool headerChecksumOk = true;
    std::vector<FileView> files; // pad files included
    std::vector<std::string> faults;
};

// The bytes are no firmware volume at all (too short, no signature, not FFS2).
class VolumeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

VolumeView ReadFirmwareVolume(std::span<const uint8_t> volume);

// The first section of `type` in a file, or null.
const SectionView* FindSection(const FileView& file, uint8_t type);

} // namespace vboard
