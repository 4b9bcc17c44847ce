// The foundation's firmware-volume and file search over the volumes the board placed in guest
// flash: FfsFindNextVolume hands out their addresses in order, FfsFindNextFile walks a volume's
// files 8-byte aligned from the end of its header, giving the valid files of the type asked for
// (0x00 any type) and skipping pad files, until the volume's end or erased flash.
#pragma once

#include "foundation/DefectLog.h"
#include "guest/Guest.h"
#include "pi/PiTypes.h"

#include <cstdint>
#include <vector>

namespace vboard {

inline constexpr uint8_t FV_FILETYPE_ALL = 0x00;

class FirmwareVolumeSearch {
public:
    FirmwareVolumeSearch(Guest& guest, DefectLog& defects) : guest_(guest), defects_(defects) {}

    // A volume the board built (its header and length are trusted) at guest address `base`.
    void AddVolume(uint32_t base);
    const std::vector<uint32_t>& Volumes() const { return volumes_; }

    // The volume of `instance`, or STATUS_NOT_FOUND past the last.
    StatusCode FindNextVolume(uint32_t instance, uint32_t& volume) const;
    // The next file after `file` (0: from the start) of `type` in `volume`, or STATUS_NOT_FOUND.
    // A null volume has no files; any other volume handle that is none of the volumes, or a file
    // handle that is no file of the volume, is also the module's defect.
    StatusCode FindNextFile(uint8_t type, uint32_t volume, uint32_t& file);

private:
    Guest& guest_;
    DefectLog& defects_;
    std::vector<uint32_t> volumes_;
};

} // namespace vboard
