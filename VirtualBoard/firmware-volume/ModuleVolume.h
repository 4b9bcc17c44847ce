// The module's firmware volume: both execute-in-place copies of BoardInitPei as PEIM files in one
// volume, each placed so that its PE32 image lies exactly at the address it is linked for.
//
// A copy's file (type 0x06, PEIM) holds, in order: the PEI dependency expression (PUSH the
// read-only variable PPI's GUID, END), an empty raw section that pads the image to 16 bytes
// from the file's data, the PE32 section with the image, and the user-interface section
// "BoardInitPei" (UTF-16, NUL-ended). The image's body lies 56 bytes into the file: the 24-byte
// file header, the 22-byte dependency section rounded to 24, the 4-byte pad section and the
// PE32 section's 4-byte header. So the file of the copy at 0xFFD1A920 starts at 0xFFD1A8E8 and
// that of 0xFFF2D920 at 0xFFF2D8E8, both 8-byte aligned as files must be.
//
// The volume starts at MODULE_VOLUME_BASE, the 4 KiB flash block holding the first copy's file:
// its 72-byte header, a pad file of 0x8A0 bytes up to 0x8E8, the first copy's file, a pad file up
// to 0x2138E8 and the second copy's file, about 2.1 MiB in all. One volume holds both copies: the
// space between them is one pad file, as the flash between them belongs to no other file here.
//
// The files are named MODULE_FILE_NAMES[0] (the copy at 0xFFD1A920) and [1] (0xFFF2D920): file
// names are unique within a volume, and a copy keeps its name whichever volume holds it.
#pragma once

#include "pi/PiTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vboard {

inline constexpr Guid MODULE_FILE_NAMES[] = {
    {0xE9C86C6D, 0x221D, 0x41D8, {0xA1, 0x7A, 0x6A, 0x58, 0x89, 0x54, 0xD8, 0xF7}},
    {0xD89FE7F7, 0x1CB0, 0x4969, {0xB6, 0x30, 0x2C, 0xCA, 0x81, 0xA2, 0x3A, 0x88}},
};
inline constexpr uint32_t MODULE_VOLUME_BASE = 0xFFD1A000;
inline constexpr char16_t MODULE_USER_INTERFACE_NAME[] = u"BoardInitPei";

// PEI dependency-expression opcodes.
inline constexpr uint8_t DEPEX_PUSH = 0x02;
inline constexpr uint8_t DEPEX_END = 0x08;

struct ModuleCopy {
    uint32_t base = 0; // where the image is linked to run
    std::vector<uint8_t> image;
};

// The module's volume for MODULE_VOLUME_BASE, holding `copies` (at most two, ascending bases) in
// order. Throws std::invalid_argument when a copy cannot lie at its base in this volume.
std::vector<uint8_t> BuildModuleVolume(std::span<const ModuleCopy> copies);

// A PEIM file's PE32 image as the foundation finds it in a volume at `volumeBase`.
struct PlacedImage {
    Guid file{};
    uint32_t address = 0; // of the image's first byte
    std::vector<uint8_t> image;
};

// Every PEIM file with a PE32 section that the foundation's own search (foundation/
// FirmwareVolumeSearch.h) hands out of the volume lying at `volumeBase`, in volume order: none
// when it cannot read the volume's header, none past a file whose header checksum is wrong, and
// no file whose data checksum or state is wrong.
std::vector<PlacedImage> FindPeimImages(std::span<const uint8_t> volume, uint32_t volumeBase);

// The user-interface section's body as text (UTF-16 up to its NUL, non-ASCII as '?').
std::string UserInterfaceText(std::span<const uint8_t> body);

} // namespace vboard
