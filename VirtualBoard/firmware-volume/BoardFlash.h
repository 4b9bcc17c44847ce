// The firmware volumes in the board's flash, built from the scenario: one volume holding a raw
// file and a freeform file of other modules, then the defaults file (when the scenario has one)
// last, so that it ends where the volume, and the flash region, end.
#pragma once

#include "scenario/Scenario.h"

#include <cstdint>
#include <vector>

namespace vboard {

// Names of the other modules' files: the module must pass over them.
inline constexpr Guid OTHER_RAW_FILE_NAME = {
    0x5B1C7E6A, 0x3D42, 0x4F0E, {0x8A, 0x61, 0x2C, 0x9B, 0x14, 0xD7, 0x30, 0xE5}};
inline constexpr Guid OTHER_FREEFORM_FILE_NAME = {
    0xC4A2F019, 0x7E5B, 0x4B38, {0x95, 0x0D, 0x61, 0xAE, 0x27, 0xC3, 0x8F, 0x4A}};

std::vector<std::vector<uint8_t>> BoardFirmwareVolumes(const Scenario& scenario);

} // namespace vboard
