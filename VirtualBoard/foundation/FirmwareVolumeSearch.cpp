#include "foundation/FirmwareVolumeSearch.h"

#include "pi/PiFirmwareVolume.h"

#include <algorithm>

namespace vboard {
namespace {

constexpr uint8_t ERASED = 0xFF;

// Valid in flash erased to ones: data valid set (bit clear) and neither deleted nor invalid.
bool FileIsValid(uint8_t state) {
    const auto set = static_cast<uint8_t>(~state);
    return (set & FILE_DATA_VALID) != 0 && (set & (FILE_DELETED | FILE_HEADER_INVALID)) == 0;
}

uint32_t AlignUp(uint64_t value, uint32_t alignment) {
    return static_cast<uint32_t>((value + alignment - 1) / alignment * alignment);
}

} // namespace

void FirmwareVolumeSearch::AddVolume(uint32_t base) {
    volumes_.push_back(base);
}

StatusCode FirmwareVolumeSearch::FindNextVolume(uint32_t instance, uint32_t& volume) const {
    if (instance >= volumes_.size()) {
        return STATUS_NOT_FOUND;
    }
    volume = volumes_[instance];
    return STATUS_SUCCESS;
}

StatusCode FirmwareVolumeSearch::FindNextFile(uint8_t type, uint32_t volume, uint32_t& file) {
    if (volume == 0) {
        return STATUS_NOT_FOUND; // no volume to search
    }
    if (std::find(volumes_.begin(), volumes_.end(), volume) == volumes_.end()) {
        defects_.Add("FfsFindNextFile was called with a volume handle that is no firmware volume");
        return STATUS_NOT_FOUND;
    }
    const auto header = guest_.Read<FirmwareVolumeHeader>(volume);
    const uint64_t end = volume + header.FvLength;
    uint64_t at = AlignUp(uint64_t{volume} + header.HeaderLength, FFS_FILE_ALIGNMENT);
    if (file != 0) {
        // The handle must be a file this walk hands out: step from the start to it.
        uint64_t walk = at;
        while (walk != file) {
            const auto current = guest_.Read<FfsFileHeader>(static_cast<uint32_t>(walk));
            const uint32_t size = FFS_SIZE.Get(current.SizeAndState);
            if (walk + sizeof(FfsFileHeader) > end || current.Type == ERASED || size == 0 ||
                walk > file) {
                defects_.Add("FfsFindNextFile was called with a file handle that is no file of "
                             "the volume");
                return STATUS_NOT_FOUND;
            }
            walk = AlignUp(walk + size, FFS_FILE_ALIGNMENT);
        }
        const auto current = guest_.Read<FfsFileHeader>(file);
        at = AlignUp(uint64_t{file} + FFS_SIZE.Get(current.SizeAndState), FFS_FILE_ALIGNMENT);
    }
    while (at + sizeof(FfsFileHeader) <= end) {
        const auto candidate = guest_.Read<FfsFileHeader>(static_cast<uint32_t>(at));
        const uint32_t size = FFS_SIZE.Get(candidate.SizeAndState);
        if (candidate.Type == ERASED || size < sizeof(FfsFileHeader)) {
            break; // erased flash: no more files
        }
        const uint8_t state = static_cast<uint8_t>(FFS_FILE_STATE.Get(candidate.SizeAndState));
        if (FileIsValid(state) && candidate.Type != FV_FILETYPE_FFS_PAD &&
            (type == FV_FILETYPE_ALL || candidate.Type == type)) {
            file = static_cast<uint32_t>(at);
            return STATUS_SUCCESS;
        }
        at = AlignUp(at + size, FFS_FILE_ALIGNMENT);
    }
    return STATUS_NOT_FOUND;
}

} // namespace vboard
