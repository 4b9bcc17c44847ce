/*
 * Turns the bytes of one volume into a VolumeView, copying headers out of the span and changing
 * nothing in it. Bytes that cannot be a volume raise VolumeFormatError; whatever is wrong after
 * that becomes a line in the view's faults, and the walk goes on as far as the sizes lead. Each
 * file of a type that holds sections passes through ReadSections, which adds to the same fault
 * list. The offsets in the result count from the volume's start.
 */
#include "firmware-volume/FirmwareVolumeReader.h"

#include "firmware-volume/FirmwareVolumeBuilder.h"
#include "scenario/PiNames.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace vboard {
namespace {

constexpr size_t SECTION_HEADER_BYTES = 4;
constexpr uint8_t ERASED = 0xFF;
// State bits are stored inverted, so a finished file has just these three bits clear: 0xF8.
constexpr uint8_t VALID_FILE_STATE =
    static_cast<uint8_t>(~(FILE_HEADER_CONSTRUCTION | FILE_HEADER_VALID | FILE_DATA_VALID));

// Copied with memcpy because the offset need not be aligned for T. There is no bounds check here,
// so callers compare the offset with the size first.
template <typename T>
T Load(std::span<const uint8_t> bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Division works for any non-zero alignment: 73 to 8 gives 80 / 8 * 8 = 80, and 72 stays 72.
size_t AlignUp(size_t value, size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

bool HoldsSections(uint8_t type) {
    return type != FV_FILETYPE_RAW && type != FV_FILETYPE_FFS_PAD;
}

void ReadSections(std::span<const uint8_t> volume, FileView& file, std::vector<std::string>& faults,
                  const std::string& where) {
    size_t at = file.offset + sizeof(FfsFileHeader);
    const size_t end = file.offset + file.size;
    // Files start at multiples of 8, so aligning the volume offset also aligns within the file. A
    // tail too short for a section header ends the loop without a fault.
    while (AlignUp(at, FFS_SECTION_ALIGNMENT) + SECTION_HEADER_BYTES <= end) {
        at = AlignUp(at, FFS_SECTION_ALIGNMENT);
        const auto word = Load<uint32_t>(volume, at);
        const size_t size = FFS_SIZE.Get(word);
        // A size below 4 would make the body size wrap, and a size of zero would keep the loop in
        // place.
        if (size < SECTION_HEADER_BYTES || at + size > end) {
            faults.push_back(where + ": a section at file offset " +
                             std::to_string(at - file.offset) + " runs past the file");
            return;
        }
        file.sections.push_back({static_cast<uint8_t>(FFS_SECTION_TYPE.Get(word)),
                                 at + SECTION_HEADER_BYTES, size - SECTION_HEADER_BYTES});
        at += size;
    }
}

} // namespace

VolumeView ReadFirmwareVolume(std::span<const uint8_t> volume) {
    if (volume.size() < sizeof(FirmwareVolumeHeader)) {
        throw VolumeFormatError("shorter than a volume header");
    }
    const auto header = Load<FirmwareVolumeHeader>(volume, 0);
    if (header.Signature != FIRMWARE_VOLUME_SIGNATURE) {
        throw VolumeFormatError("no _FVH signature at offset 40");
    }
    if (std::memcmp(&header.FileSystemGuid, &FIRMWARE_FILE_SYSTEM2_GUID, sizeof(Guid)) != 0) {
        throw VolumeFormatError("not an FFS2 volume: file system " +
                                FormatGuid(header.FileSystemGuid));
    }
    // The length must match the span exactly, so bytes trailing the volume are refused too. The
    // header length must lie within the span before first() takes it below.
    if (header.FvLength != volume.size() || header.HeaderLength < sizeof(FirmwareVolumeHeader) ||
        header.HeaderLength > volume.size()) {
        throw VolumeFormatError("its length " + std::to_string(header.FvLength) +
                                " or header length " + std::to_string(header.HeaderLength) +
                                " does not fit its " + std::to_string(volume.size()) + " bytes");
    }
    VolumeView view;
    view.length = header.FvLength;
    view.headerLength = header.HeaderLength;
    view.headerChecksumOk = VolumeHeaderSum(volume.first(header.HeaderLength)) == 0;
    // The lengths have already been checked, so a wrong checksum is only noted and the files are
    // still read.
    if (!view.headerChecksumOk) {
        view.faults.push_back("volume header checksum: its words do not sum to zero");
    }

    size_t at = header.HeaderLength;
    // A 30-byte file at 72 ends at 102, so the next header is read at 104.
    while (AlignUp(at, FFS_FILE_ALIGNMENT) + sizeof(FfsFileHeader) <= volume.size()) {
        at = AlignUp(at, FFS_FILE_ALIGNMENT);
        const auto fileHeader = Load<FfsFileHeader>(volume, at);
        const auto headerBytes = volume.subspan(at, sizeof(FfsFileHeader));
        if (std::ranges::all_of(headerBytes, [](uint8_t byte) { return byte == ERASED; })) {
            break; // erased flash: no more files
        }
        FileView file;
        file.name = fileHeader.Name;
        file.type = fileHeader.Type;
        file.attributes = fileHeader.Attributes;
        file.state = static_cast<uint8_t>(FFS_FILE_STATE.Get(fileHeader.SizeAndState));
        file.offset = at;
        file.size = FFS_SIZE.Get(fileHeader.SizeAndState);
        const std::string where =
            "file " + std::to_string(view.files.size() + 1) + " (" + FormatGuid(file.name) + ")";
        // Without a usable size there is no way to the next file. This one is left out of the
        // view's files, and the subspan below relies on the check.
        if (file.size < sizeof(FfsFileHeader) || at + file.size > volume.size()) {
            view.faults.push_back(where + ": its size " + std::to_string(file.size) +
                                  " runs past the volume");
            break;
        }
        // The sum takes the header checksum itself in, the data checksum and state out.
        file.headerChecksumOk = FileHeaderSum(headerBytes) == 0;
        const auto data =
            volume.subspan(at + sizeof(FfsFileHeader), file.size - sizeof(FfsFileHeader));
        // Data bytes and stored checksum must add up to a multiple of 256: data summing to 0x1F0
        // needs 0x10.
        file.dataChecksumOk =
            (fileHeader.Attributes & FFS_ATTRIB_CHECKSUM)
                ? static_cast<uint8_t>(std::accumulate(data.begin(), data.end(), 0u) +
                                       fileHeader.FileChecksum) == 0
                : fileHeader.FileChecksum == FFS_FIXED_CHECKSUM;
        file.stateValid = file.state == VALID_FILE_STATE;
        if (!file.headerChecksumOk) {
            view.faults.push_back(where + ": header checksum does not sum to zero");
        }
        if (!file.dataChecksumOk) {
            view.faults.push_back(where + ": data checksum is wrong");
        }
        if (!file.stateValid) {
            view.faults.push_back(where + ": state " + std::to_string(file.state) +
                                  " is not a valid file's");
        }
        if (HoldsSections(file.type)) {
            ReadSections(volume, file, view.faults, where);
        }
        view.files.push_back(std::move(file));
        at += view.files.back().size;
    }
    return view;
}

// The pointer leads into the file's own sections, so it lasts only while they stay unchanged.
const SectionView* FindSection(const FileView& file, uint8_t type) {
    for (const SectionView& section : file.sections) {
        if (section.type == type) {
            return &section;
        }
    }
    return nullptr;
}

} // namespace vboard
