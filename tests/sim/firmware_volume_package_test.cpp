// The module's firmware volume as the build writes it: two PEIM files whose PE32 images lie
// exactly at the XIP bases, byte for byte the plain copies, with the read-only variable PPI as
// their dependency and "BoardInitPei" as their name; `fv list` lists it cleanly and reports each
// kind of broken checksum or state; a boot from the volume on the image backend is the boot of
// the plain copy, for both copies, and a copy the foundation's search cannot find in a damaged
// volume does not boot.
#include "BootCommand.h"
#include "FvCommand.h"
#include "PeImage.h"
#include "TempPath.h"
#include "TextForms.h"
#include "firmware-volume/FirmwareVolumeBuilder.h"
#include "firmware-volume/FirmwareVolumeReader.h"
#include "firmware-volume/ModuleVolume.h"
#include "image/ImageBackend.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace sim {

using vboard::FileView;

namespace {

const std::string VOLUME = MODULE_IMAGE_DIR "/BoardInitPei.fv";

// Hex gives "0x" and eight digits, and substr(2) drops the prefix: 0xFFF2D920 names the file
// BoardInitPei-FFF2D920.efi.
std::string CopyPath(uint32_t base) {
    return MODULE_IMAGE_DIR "/BoardInitPei-" + Hex(base, 8).substr(2) + ".efi";
}

TEST(ModuleVolume, HoldsBothCopiesAsPeimFilesWithEachImageAtItsBase) {
    const auto volume = pe::ReadFileBytes(VOLUME);
    const auto view = vboard::ReadFirmwareVolume(volume);
    EXPECT_TRUE(view.faults.empty());
    // The pointers refer into view.files; view is const and lives to the end of the test, so they
    // stay valid.
    std::vector<const FileView*> peims;
    for (const FileView& file : view.files) {
        if (file.type == FV_FILETYPE_PEIM) {
            peims.push_back(&file);
        } else {
            // Whatever is not a PEIM must be a pad file, which fills the gaps that place the
            // images at their fixed addresses.
            EXPECT_EQ(file.type, FV_FILETYPE_FFS_PAD);
        }
    }
    // Ends the test on a wrong count, since the loop below uses the same index for the lists of
    // bases and file names.
    ASSERT_EQ(peims.size(), 2u);
    // The expected dependency is 18 bytes: the PUSH opcode, the 16 bytes of the GUID as they lie
    // in memory, and END.
    std::vector<uint8_t> depex{vboard::DEPEX_PUSH};
    const auto* guid = reinterpret_cast<const uint8_t*>(&READ_ONLY_VARIABLE2_PPI_GUID);
    depex.insert(depex.end(), guid, guid + sizeof(Guid));
    depex.push_back(vboard::DEPEX_END);
    for (size_t index = 0; index < peims.size(); ++index) {
        const FileView& file = *peims[index];
        // The order of the files in the volume must follow the order of MODULE_XIP_BASES and
        // MODULE_FILE_NAMES; swapping entries in one list alone breaks this match.
        const uint32_t base = vboard::MODULE_XIP_BASES[index];
        EXPECT_EQ(std::memcmp(&file.name, &vboard::MODULE_FILE_NAMES[index], sizeof(Guid)), 0);
        std::vector<uint8_t> types;
        for (const auto& section : file.sections) {
            types.push_back(section.type);
        }
        // Compares the whole list, so an additional, missing or reordered section fails.
        EXPECT_EQ(types, (std::vector<uint8_t>{SECTION_TYPE_PEI_DEPEX, SECTION_TYPE_RAW,
                                               SECTION_TYPE_PE32, SECTION_TYPE_USER_INTERFACE}));
        // Cuts a section's body out of the volume's bytes; bodyOffset counts from the start of the
        // volume, not of the file. The section has to exist, as the result of FindSection is
        // dereferenced directly.
        const auto body = [&](uint8_t type) {
            const auto* section = vboard::FindSection(file, type);
            return std::vector<uint8_t>(volume.begin() + section->bodyOffset,
                                        volume.begin() + section->bodyOffset + section->bodySize);
        };
        EXPECT_EQ(body(SECTION_TYPE_PEI_DEPEX), depex);
        EXPECT_EQ(vboard::UserInterfaceText(body(SECTION_TYPE_USER_INTERFACE)), "BoardInitPei");
        // The image runs in place, so its offset in the volume plus the volume's base must give
        // the address it was linked for. For the copy at 0xFFD1A920 in the volume at 0xFFD1A000
        // the body lies at 0x920, which is the file's start 0x8E8 plus 0x38.
        EXPECT_EQ(vboard::MODULE_VOLUME_BASE +
                      vboard::FindSection(file, SECTION_TYPE_PE32)->bodyOffset,
                  base);
        // Equal bytes mean that packaging neither relocates nor patches the image.
        EXPECT_EQ(body(SECTION_TYPE_PE32), pe::ReadFileBytes(CopyPath(base)));
    }
}

TEST(ModuleVolume, AFileThatCannotLieWhereAskedIsRefused) {
    // 8 bytes after the header: too little room for a pad file's header before it.
    const std::vector<vboard::FirmwareFile> files = {
        {.name = {}, .type = FV_FILETYPE_RAW, .contents = {1, 2, 3}, .offset = 0x50}};
    EXPECT_THROW(vboard::BuildFirmwareVolume(files), std::invalid_argument);
    // Here the image itself would start at 0x40, inside the 0x48 bytes of the volume header, with
    // no room for the file and section headers that go before it.
    const std::vector<vboard::ModuleCopy> below = {{vboard::MODULE_VOLUME_BASE + 0x40, {0x4D}}};
    EXPECT_THROW(vboard::BuildModuleVolume(below), std::invalid_argument);
}

// Runs the list command and replaces both strings with what it printed, so a caller can reuse them
// between calls.
int List(const std::string& path, std::string& out, std::string& err) {
    std::ostringstream outText;
    std::ostringstream errText;
    const int status = RunFvList(path, outText, errText);
    out = outText.str();
    err = errText.str();
    return status;
}

TEST(FvList, TheBuildsVolumeListsCleanly) {
    std::string out;
    std::string err;
    EXPECT_EQ(List(VOLUME, out, err), EXIT_VOLUME_VALID);
    EXPECT_EQ(err, "");
    // The four files are the two PEIM copies and two pad files.
    EXPECT_NE(out.find("Files (4)\n"), std::string::npos) << out;
    // The size is taken from the plain copy, so the test survives a rebuild that changes the
    // image's length.
    const size_t imageSize = pe::ReadFileBytes(CopyPath(vboard::MODULE_XIP_BASES[0])).size();
    EXPECT_NE(out.find("         PE32 " + std::to_string(imageSize) + " bytes"), std::string::npos)
        << out;
    // The two addresses come from different places, the first from the image's own header and the
    // second from where it lies: 0xFFD1A000 plus an offset of 0x213920 is 0xFFF2D920.
    EXPECT_NE(out.find(", image base 0xFFF2D920, at 0xFFF2D920 with the volume at 0xFFD1A000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("         PEI_DEPEX PUSH 2AB86EF5-ECB5-4134-B556-3854CA1FE1B4 "
                       "EFI_PEI_READ_ONLY_VARIABLE2_PPI, END\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("         USER_INTERFACE \"BoardInitPei\"\n"), std::string::npos);
    EXPECT_NE(out.find("Checks: every checksum and state valid\n"), std::string::npos);
}

// One bit to flip in the build's volume and the text of the one fault the listing must then
// report.
struct Corruption {
    std::string name;
    size_t offset; // in the volume; file 2 is the first copy's file at 0x8E8
    std::string fault;
};

class FvListOfACorruptVolume : public testing::TestWithParam<Corruption> {};

TEST_P(FvListOfACorruptVolume, ReportsTheBrokenCheck) {
    auto volume = pe::ReadFileBytes(VOLUME);
    // Xor with 1 changes the byte whatever its value, so the test does not depend on the volume's
    // contents.
    volume[GetParam().offset] ^= 0x01;
    const auto path = TempPath("corrupt.fv");
    pe::WriteFileBytes(path, volume);
    std::string out;
    std::string err;
    EXPECT_EQ(List(path, out, err), EXIT_VOLUME_FAULTS);
    // The file goes away before the text checks; by then the listing is held in out.
    std::filesystem::remove(path);
    // Exactly one fault is allowed: a damaged part must not make the listing doubt the parts that
    // are still intact.
    EXPECT_NE(out.find("Checks: 1 wrong\n"), std::string::npos) << out;
    EXPECT_NE(out.find(GetParam().fault), std::string::npos) << out;
}

// The offsets pick bytes covered by different checks. 0x31 is in the volume header, 0x8E8 + 19 in
// the file's header, and 0x8E8 + 0x38 + 0x100 is 0x100 bytes into the PE32 body. 0x8E8 + 23 is the
// state byte, the last of the 24-byte file header; the header checksum leaves it out, so flipping
// it raises the state fault alone.
INSTANTIATE_TEST_SUITE_P(
    Checksums, FvListOfACorruptVolume,
    testing::Values(Corruption{"VolumeHeader", 0x30 + 1, "volume header checksum"},
                    Corruption{"FileHeader", 0x8E8 + 19,
                               "file 2 (E9C86C6D-221D-41D8-A17A-6A588954D8F7): header checksum"},
                    Corruption{
                        "FileData", 0x8E8 + 0x38 + 0x100,
                        "file 2 (E9C86C6D-221D-41D8-A17A-6A588954D8F7): data checksum is wrong"},
                    Corruption{"FileState", 0x8E8 + 23,
                               "file 2 (E9C86C6D-221D-41D8-A17A-6A588954D8F7): state"}),
    [](const testing::TestParamInfo<Corruption>& info) { return info.param.name; });

TEST(FvList, AFileThatIsNoVolumeIsBadInput) {
    std::string out;
    std::string err;
    // A PE image is a readable file but no volume, which has a status of its own, apart from a
    // volume with faults. Nothing may be listed in that case.
    EXPECT_EQ(List(CopyPath(vboard::MODULE_XIP_BASES[0]), out, err), EXIT_BAD_INPUT);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("not a firmware volume: no _FVH signature"), std::string::npos) << err;
}

// Takes the options by value, so filling in the JSON flag and image directory leaves the caller's
// copy alone. A failed boot is recorded with its error text, and the function still returns
// whatever was printed.
std::string BootJson(BootOptions options) {
    options.json = true;
    options.imageDir = MODULE_IMAGE_DIR;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunBoot(options, out, err), EXIT_BOOT_COMPLETED) << err.str();
    return out.str();
}

TEST(BootFromVolume, IsTheBootOfThePlainCopyForBothCopies) {
    for (const uint32_t base : vboard::MODULE_XIP_BASES) {
        BootOptions plain;
        plain.imageBase = base;
        // Copying plain first keeps the volume file as the sole difference between the two boots.
        BootOptions fromVolume = plain;
        fromVolume.volumeFile = VOLUME;
        // The complete JSON texts are compared, so a report that mentioned where the image came
        // from would fail here.
        EXPECT_EQ(BootJson(fromVolume), BootJson(plain)) << Hex(base, 8);
    }
}

// The build's volume with one byte changed, and which copies the foundation still finds in it.
struct DamagedVolume {
    std::string name;
    size_t offset; // in the volume; file 2 is the first copy's file at 0x8E8
    uint8_t flip;  // xor-ed into the byte
    // This flag belongs to MODULE_XIP_BASES[0] and the next one to the other base; the loop in the
    // test picks between them by address.
    bool firstCopyBoots;
    bool secondCopyBoots;
    std::string fault; // what the message says a reader finds wrong
};

class BootFromADamagedVolume : public testing::TestWithParam<DamagedVolume> {};

// Tries both copies from the same damaged volume. A copy that is still found must boot exactly
// like its plain file, and one that is not found must be refused before any report is printed.
TEST_P(BootFromADamagedVolume, BootsOnlyTheCopiesTheFoundationFinds) {
    auto volume = pe::ReadFileBytes(VOLUME);
    volume[GetParam().offset] ^= GetParam().flip;
    // The case's name is part of the path, so the cases do not write to one another's file.
    const auto path = TempPath("damaged-" + GetParam().name + ".fv");
    pe::WriteFileBytes(path, volume);
    for (const uint32_t base : vboard::MODULE_XIP_BASES) {
        const bool boots = base == vboard::MODULE_XIP_BASES[0] ? GetParam().firstCopyBoots
                                                               : GetParam().secondCopyBoots;
        BootOptions options;
        options.imageBase = base;
        options.volumeFile = path.string();
        if (boots) {
            BootOptions plain;
            plain.imageBase = base;
            EXPECT_EQ(BootJson(options), BootJson(plain)) << Hex(base, 8);
            continue;
        }
        // BootJson fills this in for the boots that succeed; this path calls RunBoot directly and
        // has to set it itself.
        options.imageDir = MODULE_IMAGE_DIR;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunBoot(options, out, err), EXIT_BAD_INPUT) << Hex(base, 8);
        EXPECT_EQ(out.str(), "");
        // The message must name the address that was asked for and, checked next, the damage that
        // explains why nothing was found there.
        EXPECT_NE(err.str().find("no PEIM file's PE32 image lies at " + Hex(base, 8)),
                  std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find(GetParam().fault), std::string::npos) << err.str();
    }
    std::filesystem::remove(path);
}

// What decides the second copy's fate is whether the walk can step over the first file. A broken
// volume header rules out both copies. Broken file data or a flipped deleted bit leaves the first
// file's header, and with it the size, usable, so the walk goes on and finds the second copy.
INSTANTIATE_TEST_SUITE_P(
    Damage, BootFromADamagedVolume,
    testing::Values(
        DamagedVolume{"VolumeHeaderChecksum", 0x32, 0x01, false, false,
                      "volume header checksum: its words do not sum to zero"},
        // The walk cannot trust the first copy's size, so it never reaches the second copy.
        DamagedVolume{"FirstFileHeaderChecksum", 0x8E8 + 16, 0x01, false, false,
                      "file 2 (E9C86C6D-221D-41D8-A17A-6A588954D8F7): header checksum"},
        DamagedVolume{"FirstFileData", 0x8E8 + 0x38 + 0x100, 0x01, false, true,
                      "file 2 (E9C86C6D-221D-41D8-A17A-6A588954D8F7): data checksum is wrong"},
        DamagedVolume{"FirstFileDeleted", 0x8E8 + 23, FILE_DELETED, false, true,
                      "file 2 (E9C86C6D-221D-41D8-A17A-6A588954D8F7): state"}),
    [](const testing::TestParamInfo<DamagedVolume>& info) { return info.param.name; });

TEST(BootFromVolume, AVolumeWithoutTheImageIsBadInput) {
    const auto path = TempPath("other.fv");
    // A well-formed volume holding one raw file: the boot is refused for want of the image, not
    // because of damage.
    const std::vector<vboard::FirmwareFile> files = {
        {.name = {}, .type = FV_FILETYPE_RAW, .contents = {1, 2, 3}}};
    pe::WriteFileBytes(path, vboard::BuildFirmwareVolume(files));
    BootOptions options;
    options.volumeFile = path;
    options.imageDir = MODULE_IMAGE_DIR;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunBoot(options, out, err), EXIT_BAD_INPUT);
    std::filesystem::remove(path);
    // The test sets no imageBase, so the address in the message is the default of BootOptions.
    EXPECT_NE(err.str().find("no PEIM file's PE32 image lies at 0xFFD1A920"), std::string::npos)
        << err.str();
}

} // namespace
} // namespace sim
