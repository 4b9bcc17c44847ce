/*
 * Answers volume, file and section lookups by reading flash afresh, with no search position
 * remembered between calls. AddVolume must come first, since file and section lookups accept only
 * handles that belong to a listed volume. Handles are plain addresses: FindNextFile resumes from
 * the file it is given, and both it and FindSectionData prove a file handle by having IsFileOf
 * walk there from the volume's first file. WalkableFile decides for these walks whether there is a
 * next file.
 */
#include "foundation/FirmwareVolumeSearch.h"

#include "firmware-volume/FirmwareVolumeBuilder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace vboard {
namespace {

constexpr uint8_t ERASED = 0xFF;
constexpr uint32_t SECTION_HEADER_SIZE = 4;

// Valid in flash erased to ones: data valid set (bit clear) and neither deleted nor invalid.
bool FileIsValid(uint8_t state) {
    // A stored 0xF8 becomes 0x07, with data valid set, and passes; 0xE8 becomes 0x17, which has
    // the deleted bit as well, and fails.
    const auto set = static_cast<uint8_t>(~state);
    return (set & FILE_DATA_VALID) != 0 && (set & (FILE_DELETED | FILE_HEADER_INVALID)) == 0;
}

// Kept in 64 bits because a volume may end at 4 GiB: 0xFFFFFFF9 rounded up to 8 is 0x100000000,
// where 32 bits would wrap to 0.
uint64_t AlignUp(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

// The lambda holds the guest by reference, so the guest must outlive the search, as must the
// defect log.
FirmwareVolumeSearch::FirmwareVolumeSearch(Guest& guest, DefectLog& defects)
    : FirmwareVolumeSearch(
          [&guest](uint32_t address, uint32_t length) {
              return std::span<const std::byte>(guest.Bytes(address, length));
          },
          defects) {}

std::span<const uint8_t> FirmwareVolumeSearch::Span(uint64_t address, uint32_t length) const {
    const std::span<const std::byte> bytes = flash_(static_cast<uint32_t>(address), length);
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

bool FirmwareVolumeSearch::VolumeHeaderIsValid(uint32_t base) const {
    try {
        const auto header = Read<FirmwareVolumeHeader>(base);
        // The order matters: the header length is checked against the volume length before the
        // checksum reads that many bytes. An end at exactly 4 GiB is allowed.
        if (header.Signature != FIRMWARE_VOLUME_SIGNATURE ||
            std::memcmp(&header.FileSystemGuid, &FIRMWARE_FILE_SYSTEM2_GUID, sizeof(Guid)) != 0 ||
            header.HeaderLength < sizeof(FirmwareVolumeHeader) ||
            header.HeaderLength > header.FvLength || base + header.FvLength > uint64_t{1} << 32 ||
            VolumeHeaderSum(Span(base, header.HeaderLength)) != 0) {
            return false;
        }
        // Throws when the volume runs past mapped flash.
        static_cast<void>(Span(base, static_cast<uint32_t>(header.FvLength)));
        return true;
    } catch (const GuestFault&) {
        return false; // the header, or the volume it describes, lies where nothing is mapped
    }
}

// Instances follow the order of these calls. A refused volume leaves no defect and takes no
// instance number.
void FirmwareVolumeSearch::AddVolume(uint32_t base) {
    if (VolumeHeaderIsValid(base)) {
        volumes_.push_back(base);
    }
}

uint64_t FirmwareVolumeSearch::VolumeEnd(uint32_t volume) const {
    return volume + Read<FirmwareVolumeHeader>(volume).FvLength;
}

std::optional<FfsFileHeader> FirmwareVolumeSearch::WalkableFile(uint64_t at, uint64_t end) const {
    if (at + sizeof(FfsFileHeader) > end) {
        return std::nullopt;
    }
    const auto header = Read<FfsFileHeader>(at);
    const uint32_t size = FFS_SIZE.Get(header.SizeAndState);
    // A size below the 24-byte header includes zero, which would keep the walks in place for ever.
    // The callers add this size to reach the next file, so it must pass here first.
    if (header.Type == ERASED || size < sizeof(FfsFileHeader) || at + size > end ||
        FileHeaderSum(Span(at, sizeof(FfsFileHeader))) != 0) {
        return std::nullopt;
    }
    return header;
}

bool FirmwareVolumeSearch::DataChecksumIsRight(uint64_t at, const FfsFileHeader& header) const {
    if ((header.Attributes & FFS_ATTRIB_CHECKSUM) == 0) {
        return header.FileChecksum == FFS_FIXED_CHECKSUM;
    }
    // The subtraction cannot wrap because WalkableFile has refused sizes below the header's.
    const auto data =
        Span(at + sizeof(FfsFileHeader), FFS_SIZE.Get(header.SizeAndState) - sizeof(FfsFileHeader));
    return static_cast<uint8_t>(std::accumulate(data.begin(), data.end(), 0u) +
                                header.FileChecksum) == 0;
}

// Steps from file to file until it reaches or passes the handle. With a file of 0x30 bytes at
// volume offset 0x48, the next lies at 0x78; a handle at 0x60 is stepped over and refused. Pad
// files and files with a wrong data checksum count here, as only WalkableFile is asked.
bool FirmwareVolumeSearch::IsFileOf(uint32_t volume, uint32_t file) const {
    const uint64_t end = VolumeEnd(volume);
    uint64_t at = AlignUp(uint64_t{volume} + Read<FirmwareVolumeHeader>(volume).HeaderLength,
                          FFS_FILE_ALIGNMENT);
    while (at < file) {
        const std::optional<FfsFileHeader> current = WalkableFile(at, end);
        if (!current) {
            return false;
        }
        at = AlignUp(at + FFS_SIZE.Get(current->SizeAndState), FFS_FILE_ALIGNMENT);
    }
    return at == file && WalkableFile(at, end).has_value();
}

// Past the last instance the output is left as it was.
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
    const uint64_t end = VolumeEnd(volume);
    uint64_t at = AlignUp(uint64_t{volume} + Read<FirmwareVolumeHeader>(volume).HeaderLength,
                          FFS_FILE_ALIGNMENT);
    if (file != 0) {
        // The handle must be a file this walk hands out.
        if (!IsFileOf(volume, file)) {
            defects_.Add("FfsFindNextFile was called with a file handle that is no file of the "
                         "volume");
            return STATUS_NOT_FOUND;
        }
        // Starts after the given file, so a caller that passes each result back in sees each match
        // once.
        at = AlignUp(uint64_t{file} + FFS_SIZE.Get(Read<FfsFileHeader>(file).SizeAndState),
                     FFS_FILE_ALIGNMENT);
    }
    // The candidate read in the condition also gives the size for the step. The data checksum
    // comes last in the test, so only files that match otherwise are read in full.
    for (std::optional<FfsFileHeader> candidate; (candidate = WalkableFile(at, end));
         at = AlignUp(at + FFS_SIZE.Get(candidate->SizeAndState), FFS_FILE_ALIGNMENT)) {
        const auto state = static_cast<uint8_t>(FFS_FILE_STATE.Get(candidate->SizeAndState));
        if (FileIsValid(state) && candidate->Type != FV_FILETYPE_FFS_PAD &&
            (type == FV_FILETYPE_ALL || candidate->Type == type) &&
            DataChecksumIsRight(at, *candidate)) {
            file = static_cast<uint32_t>(at);
            return STATUS_SUCCESS;
        }
    }
    return STATUS_NOT_FOUND;
}

StatusCode FirmwareVolumeSearch::FindSectionData(uint8_t type, uint32_t file, SectionData& data) {
    // The caller names no volume, so the one holding the handle is looked up. The range test comes
    // first and spares the walk in the others.
    const auto volume = std::find_if(volumes_.begin(), volumes_.end(), [&](uint32_t base) {
        return file >= base && file < VolumeEnd(base) && IsFileOf(base, file);
    });
    if (volume == volumes_.end()) {
        defects_.Add("FfsFindSectionData was called with a file handle that is no file of a "
                     "firmware volume");
        return STATUS_NOT_FOUND;
    }
    const uint64_t end = uint64_t{file} + FFS_SIZE.Get(Read<FfsFileHeader>(file).SizeAndState);
    for (uint64_t at = AlignUp(uint64_t{file} + sizeof(FfsFileHeader), FFS_SECTION_ALIGNMENT);
         at + SECTION_HEADER_SIZE <= end;) {
        const auto word = Read<uint32_t>(at);
        const uint32_t size = FFS_SIZE.Get(word);
        // Stops at a size that would leave the file or, being below 4, make the body size wrap or
        // the loop stand still.
        if (size < SECTION_HEADER_SIZE || at + size > end) {
            break;
        }
        if (FFS_SECTION_TYPE.Get(word) == type) {
            data = {static_cast<uint32_t>(at + SECTION_HEADER_SIZE), size - SECTION_HEADER_SIZE};
            return STATUS_SUCCESS;
        }
        // A section of 22 bytes leads to the next one 24 bytes on. Only the first match is
        // returned, and without one the output stays unchanged.
        at = AlignUp(at + size, FFS_SECTION_ALIGNMENT);
    }
    return STATUS_NOT_FOUND;
}

} // namespace vboard
