/*
 * Turns a scenario into the list of flash volumes, which holds a single one: the files are
 * collected here and BuildFirmwareVolume lays them out in the order they were added.
 */
#include "firmware-volume/BoardFlash.h"

#include "firmware-volume/DefaultsFile.h"
#include "firmware-volume/FirmwareVolumeBuilder.h"

namespace vboard {

std::vector<std::vector<uint8_t>> BoardFirmwareVolumes(const Scenario& scenario) {
    std::vector<FirmwareFile> files;
    files.push_back({.name = OTHER_RAW_FILE_NAME,
                     .type = FV_FILETYPE_RAW,
                     .contents = {0x4D, 0x43, 0x55, 0x00, 0x01, 0x00, 0x00, 0x00}});
    const std::vector<FirmwareSection> otherSections = {{.body = {0x01, 0x02, 0x03}}};
    files.push_back({.name = OTHER_FREEFORM_FILE_NAME,
                     .type = FV_FILETYPE_FREEFORM,
                     .contents = FileFromSections(otherSections)});
    // Without defaults the volume still holds the two other files, so a search by name meets files
    // but no match.
    if (scenario.defaults.present) {
        files.push_back({.name = DEFAULTS_FILE_NAME,
                         .type = FV_FILETYPE_FREEFORM,
                         .contents = DefaultsFileContents(scenario.defaults)});
    }
    return {BuildFirmwareVolume(files)};
}

} // namespace vboard
