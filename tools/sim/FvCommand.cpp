/*
 * Reads a whole file into memory, has ReadFirmwareVolume parse it and prints the files and
 * sections it found. The parsed view gives sections as offsets, so the byte buffer is passed along
 * with it down to SectionText, which cuts out each body. Two kinds of trouble are kept apart: a
 * file that is no volume ends the command with an error line, while wrong checksums and states are
 * listed after the files and set the exit status.
 */
#include "FvCommand.h"

#include "BootCommand.h"
#include "PeImage.h"
#include "TextForms.h"
#include "firmware-volume/FirmwareVolumeReader.h"
#include "firmware-volume/ModuleVolume.h"
#include "scenario/PiNames.h"

#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sim {

using vboard::FileView;
using vboard::SectionView;
using vboard::VolumeView;

namespace {

// Types without a name here are shown as their hex number, so an unfamiliar file is still listed.
std::string FileTypeName(uint8_t type) {
    switch (type) {
    case FV_FILETYPE_RAW:
        return "RAW";
    case FV_FILETYPE_FREEFORM:
        return "FREEFORM";
    case FV_FILETYPE_PEIM:
        return "PEIM";
    case FV_FILETYPE_FFS_PAD:
        return "PAD";
    default:
        return Hex(type, 2);
    }
}

// A PEI dependency expression by its opcodes: "PUSH <GUID name>, END".
std::string DepexText(std::span<const uint8_t> body) {
    std::vector<std::string> opcodes;
    for (size_t at = 0; at < body.size(); ++at) {
        // A PUSH needs its opcode and 16 GUID bytes, so the last byte read is at + 16 and must lie
        // inside the body. At 0 a body of 17 bytes passes; one of 16 does not, and its bytes are
        // then handled one at a time.
        if (body[at] == vboard::DEPEX_PUSH && at + sizeof(Guid) < body.size()) {
            Guid guid;
            std::memcpy(&guid, body.data() + at + 1, sizeof guid);
            opcodes.push_back("PUSH " + GuidText(guid));
            // Skips the GUID alone; the loop's own increment skips the opcode. From 0 this gives
            // 16, then 17, where the next opcode stands.
            at += sizeof(Guid);
        } else if (body[at] == vboard::DEPEX_END) {
            opcodes.push_back("END");
        } else {
            opcodes.push_back(Hex(body[at], 2));
        }
    }
    return fmt::format("{}", fmt::join(opcodes, ", "));
}

std::string SectionText(std::span<const uint8_t> volume, const SectionView& section) {
    // Section offsets count from the start of the volume, not of the file that holds the section.
    // subspan does no range check, so they must lie within the buffer.
    const auto body = volume.subspan(section.bodyOffset, section.bodySize);
    switch (section.type) {
    case SECTION_TYPE_PE32: {
        std::string text = fmt::format("PE32 {} bytes", section.bodySize);
        try {
            const pe::Image image = pe::ParseImage({body.begin(), body.end()});
            // The address the section's body has when the volume sits at MODULE_VOLUME_BASE. It is
            // printed beside the image base so that the two can be compared by eye.
            const uint32_t at =
                vboard::MODULE_VOLUME_BASE + static_cast<uint32_t>(section.bodyOffset);
            text +=
                fmt::format(", image base {}, at {} with the volume at {}", Hex(image.ImageBase, 8),
                            Hex(at, 8), Hex(vboard::MODULE_VOLUME_BASE, 8));
        } catch (const pe::FormatError& error) {
            // A bad image becomes part of the line instead of ending the command, so the remaining
            // sections are still listed.
            text += fmt::format(", not a PE32 image: {}", error.what());
        }
        return text;
    }
    case SECTION_TYPE_PEI_DEPEX:
        return "PEI_DEPEX " + DepexText(body);
    case SECTION_TYPE_USER_INTERFACE:
        return "USER_INTERFACE \"" + vboard::UserInterfaceText(body) + "\"";
    case SECTION_TYPE_RAW:
        return fmt::format("RAW {} bytes", section.bodySize);
    default:
        return fmt::format("{} {} bytes", Hex(section.type, 2), section.bodySize);
    }
}

void WriteFile(std::ostream& out, std::span<const uint8_t> volume, size_t index,
               const FileView& file) {
    out << fmt::format("  {:>3}  {}  {:<8}  {} bytes at {}; header checksum {}, data checksum "
                       "{}, state {}\n",
                       index + 1, vboard::FormatGuid(file.name), FileTypeName(file.type), file.size,
                       Hex(file.offset, 8), file.headerChecksumOk ? "valid" : "WRONG",
                       file.dataChecksumOk ? "valid" : "WRONG",
                       file.stateValid ? "valid" : "WRONG");
    for (const SectionView& section : file.sections) {
        out << "         " << SectionText(volume, section) << '\n';
    }
}

} // namespace

int RunFvList(const std::string& path, std::ostream& out, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    // The directory test is separate because on some platforms opening a directory as a stream
    // succeeds and it is the later read that fails.
    if (path.empty() || std::filesystem::is_directory(path) || !in) {
        WriteErrorLine(err, "fv list " + path + ": expected a readable firmware volume file");
        return EXIT_BAD_INPUT;
    }
    // istreambuf_iterator reads raw characters; istream_iterator would skip bytes that look like
    // white space and shift the offsets after them.
    const std::vector<uint8_t> volume{std::istreambuf_iterator<char>(in), {}};
    VolumeView view;
    try {
        view = vboard::ReadFirmwareVolume(volume);
    } catch (const vboard::VolumeFormatError& error) {
        WriteErrorLine(err, "fv list " + path + ": not a firmware volume: " + error.what());
        return EXIT_BAD_INPUT;
    }
    out << fmt::format("{}: firmware volume of {} bytes, header {} bytes, header checksum {}\n",
                       path, view.length, view.headerLength,
                       view.headerChecksumOk ? "valid" : "WRONG");
    out << fmt::format("Files ({})\n", view.files.size());
    for (size_t index = 0; index < view.files.size(); ++index) {
        WriteFile(out, volume, index, view.files[index]);
    }
    // The faults come from the parse, which records them in the view instead of throwing, so the
    // full file list is already printed by now.
    if (view.faults.empty()) {
        out << "Checks: every checksum and state valid\n";
        return EXIT_VOLUME_VALID;
    }
    out << fmt::format("Checks: {} wrong\n", view.faults.size());
    for (const std::string& fault : view.faults) {
        out << INDENT << fault << '\n';
    }
    return EXIT_VOLUME_FAULTS;
}

} // namespace sim
