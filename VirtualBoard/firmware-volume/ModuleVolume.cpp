/*
 * Builds the volume that holds the module's copies and reads PEIM images back out of a volume.
 * Building works backwards from the address where each image must lie: the sections are laid out
 * first to learn how far into the file the image comes, and the file's offset follows from that.
 * Reading runs FirmwareVolumeSearch over the bytes as if they lay at the given base.
 */
#include "firmware-volume/ModuleVolume.h"

#include "firmware-volume/FirmwareVolumeBuilder.h"
#include "foundation/FirmwareVolumeSearch.h"
#include "pi/Guids.h"

#include <cstring>
#include <stdexcept>

namespace vboard {
namespace {

// The image's body 16-byte aligned from the file's data (the strongest alignment both flash
// addresses allow, 0x920 being a multiple of 32 but not of 128).
constexpr uint32_t IMAGE_BODY_ALIGNMENT = 16;

// The opcode at 0, the GUID at 1 to 16 and the end at 17 make 18 bytes.
std::vector<uint8_t> Depex() {
    std::vector<uint8_t> depex(1 + sizeof(Guid) + 1);
    depex.front() = DEPEX_PUSH;
    std::memcpy(depex.data() + 1, &READ_ONLY_VARIABLE2_PPI_GUID, sizeof(Guid));
    depex.back() = DEPEX_END;
    return depex;
}

// The array's size includes its NUL: 13 units of two bytes, 26 in all.
std::vector<uint8_t> UserInterface() {
    std::vector<uint8_t> body(sizeof MODULE_USER_INTERFACE_NAME);
    std::memcpy(body.data(), MODULE_USER_INTERFACE_NAME, body.size());
    return body;
}

std::vector<FirmwareSection> CopySections(const ModuleCopy& copy) {
    return {{.type = SECTION_TYPE_PEI_DEPEX, .body = Depex()},
            {.type = SECTION_TYPE_PE32, .body = copy.image, .bodyAlignment = IMAGE_BODY_ALIGNMENT},
            {.type = SECTION_TYPE_USER_INTERFACE, .body = UserInterface()}};
}

// Must follow the image's place in CopySections. The padding section does not count, as
// SectionBodyOffsets gives one offset for each section passed in.
constexpr size_t PE32_SECTION_INDEX = 1;

} // namespace

std::vector<uint8_t> BuildModuleVolume(std::span<const ModuleCopy> copies) {
    if (copies.size() > std::size(MODULE_FILE_NAMES)) {
        throw std::invalid_argument("more copies than the module's file names");
    }
    std::vector<FirmwareFile> files;
    for (size_t index = 0; index < copies.size(); ++index) {
        const ModuleCopy& copy = copies[index];
        const std::vector<FirmwareSection> sections = CopySections(copy);
        const size_t imageInFile =
            sizeof(FfsFileHeader) + SectionBodyOffsets(sections)[PE32_SECTION_INDEX];
        // Keeps the subtraction for the file's offset below from wrapping.
        if (copy.base < MODULE_VOLUME_BASE + imageInFile) {
            throw std::invalid_argument("a copy's base lies below the module's volume");
        }
        files.push_back(
            {.name = MODULE_FILE_NAMES[index],
             .type = FV_FILETYPE_PEIM,
             .contents = FileFromSections(sections),
             .offset = static_cast<uint32_t>(copy.base - MODULE_VOLUME_BASE - imageInFile)});
    }
    return BuildFirmwareVolume(files);
}

std::vector<PlacedImage> FindPeimImages(std::span<const uint8_t> volume, uint32_t volumeBase) {
    // The sum is made in 64 bits so that a large length cannot wrap past the check. The search
    // catches GuestFault while it checks a volume header and then leaves the volume out.
    const FlashBytes flash = [volume, volumeBase](uint32_t address, uint32_t length) {
        if (address < volumeBase || uint64_t{address} - volumeBase + length > volume.size()) {
            throw GuestFault("outside the volume's bytes");
        }
        return std::as_bytes(volume.subspan(address - volumeBase, length));
    };
    DefectLog defects; // every handle below comes from the search itself
    FirmwareVolumeSearch search(flash, defects);
    search.AddVolume(volumeBase);
    std::vector<PlacedImage> images;
    uint32_t handle = 0;
    if (search.FindNextVolume(0, handle) != STATUS_SUCCESS) {
        return images;
    }
    // The file handle is both input and output, so continue resumes the search after the file just
    // seen.
    for (uint32_t file = 0;
         search.FindNextFile(FV_FILETYPE_PEIM, handle, file) == STATUS_SUCCESS;) {
        SectionData pe32;
        if (search.FindSectionData(SECTION_TYPE_PE32, file, pe32) != STATUS_SUCCESS) {
            continue;
        }
        PlacedImage placed;
        // The name is the first field of the file header.
        std::memcpy(&placed.file, volume.data() + (file - volumeBase), sizeof(Guid));
        placed.address = pe32.address;
        const auto body = volume.subspan(pe32.address - volumeBase, pe32.size);
        placed.image.assign(body.begin(), body.end());
        images.push_back(std::move(placed));
    }
    return images;
}

// Units are read low byte first, so 42 00 gives 'B'. An odd last byte is ignored.
std::string UserInterfaceText(std::span<const uint8_t> body) {
    std::string text;
    for (size_t at = 0; at + 1 < body.size(); at += 2) {
        const auto unit = static_cast<char16_t>(body[at] | body[at + 1] << 8);
        if (unit == 0) {
            break;
        }
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

} // namespace vboard
