// The foundation's firmware-volume, file and section search over the volumes in flash:
// FfsFindNextVolume hands out their addresses in order, FfsFindNextFile walks a volume's files
// 8-byte aligned from the end of its header, giving the valid files of the type asked for (0x00
// any type) and skipping pad files, until the volume's end or erased flash, and FfsFindSectionData
// finds a section of a file by type. The board also finds the module's own PEIM file with it,
// as the foundation's dispatcher does, before the module runs.
//
// What the search trusts, as a foundation reading flash must: a volume is handed out only when
// its header is an FFS2 volume header whose words sum to zero and whose lengths hold together; a
// file whose header checksum is wrong, or whose size runs past the volume, ends the walk (its
// size cannot be trusted to lead to the next file); a file whose data checksum or state is wrong
// is passed over. Sections are searched at the file's top level: no file of this board
// encapsulates sections, and a section whose size runs past its file ends the search.
#pragma once

#include "foundation/DefectLog.h"
#include "guest/Guest.h"
#include "pi/PiFirmwareVolume.h"
#include "pi/PiTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vboard {

inline constexpr uint8_t FV_FILETYPE_ALL = 0x00;

// The flash bytes [address, address + length) the search reads; throws GuestFault where nothing
// is mapped.
using FlashBytes = std::function<std::span<const std::byte>(uint32_t address, uint32_t length)>;

// A section's body: its address and size, after the 4-byte section header.
struct SectionData {
    uint32_t address = 0;
    uint32_t size = 0;
};

class FirmwareVolumeSearch {
public:
    // Reads the volumes in guest memory.
    FirmwareVolumeSearch(Guest& guest, DefectLog& defects);
    FirmwareVolumeSearch(FlashBytes flash, DefectLog& defects)
        : flash_(std::move(flash)), defects_(defects) {}

    // The volume at `base`, handed out from then on when its header is one the foundation can
    // read; a volume it cannot read is left out, as a foundation leaves out what it cannot walk.
    void AddVolume(uint32_t base);
    const std::vector<uint32_t>& Volumes() const { return volumes_; }

    // The volume of `instance`, or STATUS_NOT_FOUND past the last.
    StatusCode FindNextVolume(uint32_t instance, uint32_t& volume) const;
    // The next file after `file` (0: from the start) of `type` in `volume`, or STATUS_NOT_FOUND.
    // A null volume has no files; any other volume handle that is none of the volumes, or a file
    // handle that is no file of the volume, is also the module's defect.
    StatusCode FindNextFile(uint8_t type, uint32_t volume, uint32_t& file);
    // The first section of `type` in `file`, or STATUS_NOT_FOUND. A file handle that is no file
    // this search hands out is the caller's defect.
    StatusCode FindSectionData(uint8_t type, uint32_t file, SectionData& data);

private:
    template <typename T>
    T Read(uint64_t address) const {
        T value;
        std::memcpy(&value, flash_(static_cast<uint32_t>(address), sizeof(T)).data(), sizeof(T));
        return value;
    }
    std::span<const uint8_t> Span(uint64_t address, uint32_t length) const;
    bool VolumeHeaderIsValid(uint32_t base) const;
    uint64_t VolumeEnd(uint32_t volume) const;
    // The header of the file at `at` when the walk may go past it: not erased flash, inside the
    // volume ending at `end`, its header checksum right.
    std::optional<FfsFileHeader> WalkableFile(uint64_t at, uint64_t end) const;
    bool DataChecksumIsRight(uint64_t at, const FfsFileHeader& header) const;
    // Whether the walk of `volume` reaches a file at `file`.
    bool IsFileOf(uint32_t volume, uint32_t file) const;

    FlashBytes flash_;
    DefectLog& defects_;
    std::vector<uint32_t> volumes_;
};

} // namespace vboard
