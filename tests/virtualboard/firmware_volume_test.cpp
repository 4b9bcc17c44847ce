// The firmware-volume builder makes volumes a PI reader accepts (header checksum, block map,
// file checksums, state, alignment), and the foundation's volume and file search walks them as
// the module calls it.
#include "FoundationFixture.h"
#include "firmware-volume/DefaultsFile.h"
#include "firmware-volume/FirmwareVolumeBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace vboard {
namespace {

template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

const std::vector<FirmwareFile> FILES = {
    {.name = GUID_A, .type = FV_FILETYPE_RAW, .dataChecksum = true, .contents = {1, 2, 3}},
    {.name = GUID_B, .type = FV_FILETYPE_FREEFORM, .dataChecksum = false, .contents = {9, 9}},
};

TEST(FirmwareVolumeBuilder, HeaderBlockMapAndChecksum) {
    const std::vector<uint8_t> volume = BuildFirmwareVolume(FILES);
    const auto header = At<FirmwareVolumeHeader>(volume, 0);
    EXPECT_EQ(header.Signature, 0x4856465Fu);
    EXPECT_EQ(std::memcmp(&header.FileSystemGuid, &FIRMWARE_FILE_SYSTEM2_GUID, sizeof(Guid)), 0);
    EXPECT_EQ(header.HeaderLength, 72);
    EXPECT_EQ(header.FvLength, volume.size());
    EXPECT_EQ(volume.size() % 8, 0u);
    EXPECT_NE(header.Attributes & FVB2_ERASE_POLARITY, 0u);
    // One block of the whole volume, then the terminating entry.
    EXPECT_EQ(At<uint32_t>(volume, 56), 1u);
    EXPECT_EQ(At<uint32_t>(volume, 60), volume.size());
    EXPECT_EQ(At<uint64_t>(volume, 64), 0u);
    // The header's 16-bit words sum to zero, and a changed byte breaks the sum.
    EXPECT_EQ(VolumeHeaderSum({volume.data(), header.HeaderLength}), 0);
    std::vector<uint8_t> changed = volume;
    changed[44] ^= 1;
    EXPECT_NE(VolumeHeaderSum({changed.data(), header.HeaderLength}), 0);
}

TEST(FirmwareVolumeBuilder, FilesAlignedWithChecksumsAndValidState) {
    const std::vector<uint8_t> volume = BuildFirmwareVolume(FILES);
    // First file right after the 72-byte header; the second 8-byte aligned after 24 + 3 bytes.
    const size_t offsets[] = {72, 104};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto file = At<FfsFileHeader>(volume, offsets[i]);
        EXPECT_EQ(std::memcmp(&file.Name, &FILES[i].name, sizeof(Guid)), 0);
        EXPECT_EQ(file.Type, FILES[i].type);
        EXPECT_EQ(FFS_SIZE.Get(file.SizeAndState), 24 + FILES[i].contents.size());
        // Header construction, header valid and data valid cleared from erased ones.
        EXPECT_EQ(FFS_FILE_STATE.Get(file.SizeAndState), 0xF8u);
        const uint8_t headerSum = std::accumulate(volume.begin() + offsets[i],
                                                  volume.begin() + offsets[i] + 24, uint8_t{0}) -
                                  file.FileChecksum - static_cast<uint8_t>(0xF8);
        EXPECT_EQ(headerSum, 0);
        EXPECT_EQ(std::equal(FILES[i].contents.begin(), FILES[i].contents.end(),
                             volume.begin() + offsets[i] + 24),
                  true);
    }
    const auto first = At<FfsFileHeader>(volume, 72);
    EXPECT_EQ(first.Attributes & FFS_ATTRIB_CHECKSUM, FFS_ATTRIB_CHECKSUM);
    EXPECT_EQ(static_cast<uint8_t>(first.FileChecksum + 1 + 2 + 3), 0);
    EXPECT_EQ(At<FfsFileHeader>(volume, 104).FileChecksum, FFS_FIXED_CHECKSUM);
    // Erased to the end of the volume.
    EXPECT_EQ(volume.back(), 0xFF);
}

// An empty defaults file (a scenario's `raw = ""`) is a file of its header alone.
TEST(FirmwareVolumeBuilder, AnEmptyFileIsItsHeaderAlone) {
    const std::vector<FirmwareFile> files = {
        {.name = GUID_A, .type = FV_FILETYPE_FREEFORM, .dataChecksum = true, .contents = {}},
        {.name = GUID_B, .type = FV_FILETYPE_RAW, .dataChecksum = false, .contents = {7}},
    };
    const std::vector<uint8_t> volume = BuildFirmwareVolume(files);
    const auto empty = At<FfsFileHeader>(volume, 72);
    EXPECT_EQ(FFS_SIZE.Get(empty.SizeAndState), 24u);
    EXPECT_EQ(empty.FileChecksum, 0) << "the sum of no bytes";
    const auto next = At<FfsFileHeader>(volume, 96);
    EXPECT_EQ(std::memcmp(&next.Name, &GUID_B, sizeof(Guid)), 0);
    EXPECT_EQ(volume[96 + 24], 7);
}

TEST(FirmwareVolumeBuilder, SectionsFourByteAlignedWithSizeAndType) {
    const std::vector<FirmwareSection> sections = {{.type = 0x19, .body = {1}},
                                                   {.type = 0x15, .body = {2, 3}}};
    const std::vector<uint8_t> contents = FileFromSections(sections);
    EXPECT_EQ(contents, (std::vector<uint8_t>{5, 0, 0, 0x19, 1, 0, 0, 0, 6, 0, 0, 0x15, 2, 3}));
}

class FirmwareVolumeSearchTest : public FoundationTest {
protected:
    uint32_t Place(const std::vector<uint8_t>& volume) {
        const uint32_t base = guest->MapFlash("volume", 0, volume);
        foundation->volumes().AddVolume(base);
        return base;
    }
};

TEST_F(FirmwareVolumeSearchTest, VolumesInOrderThenFilesOfTheTypeAsked) {
    const uint32_t first = Place(BuildFirmwareVolume(FILES));
    const uint32_t second = Place(BuildFirmwareVolume(std::vector<FirmwareFile>{
        {.name = GUID_A, .type = FV_FILETYPE_FREEFORM, .contents = {7}}}));
    void* volume = nullptr;
    ASSERT_EQ(Table().FfsFindNextVolume(Services(), 0, &volume), STATUS_SUCCESS);
    EXPECT_EQ(Addr(volume), first);
    ASSERT_EQ(Table().FfsFindNextVolume(Services(), 1, &volume), STATUS_SUCCESS);
    EXPECT_EQ(Addr(volume), second);
    EXPECT_EQ(Table().FfsFindNextVolume(Services(), 2, &volume), STATUS_NOT_FOUND);

    void* file = nullptr;
    ASSERT_EQ(Table().FfsFindNextFile(Services(), FV_FILETYPE_FREEFORM,
                                      reinterpret_cast<void*>(first), &file),
              STATUS_SUCCESS);
    EXPECT_EQ(Addr(file), first + 104); // the raw file before it is passed over
    EXPECT_EQ(Table().FfsFindNextFile(Services(), FV_FILETYPE_FREEFORM,
                                      reinterpret_cast<void*>(first), &file),
              STATUS_NOT_FOUND);
    file = nullptr;
    ASSERT_EQ(
        Table().FfsFindNextFile(Services(), FV_FILETYPE_ALL, reinterpret_cast<void*>(first), &file),
        STATUS_SUCCESS);
    EXPECT_EQ(Addr(file), first + 72);
    EXPECT_TRUE(foundation->defects().Messages().empty());
}

TEST_F(FirmwareVolumeSearchTest, ADeletedFileIsPassedOverAndABadHandleIsADefect) {
    std::vector<uint8_t> volume = BuildFirmwareVolume(FILES);
    volume[104 + 23] &= static_cast<uint8_t>(~FILE_DELETED);
    const uint32_t base = Place(volume);
    void* file = nullptr;
    EXPECT_EQ(Table().FfsFindNextFile(Services(), FV_FILETYPE_FREEFORM,
                                      reinterpret_cast<void*>(base), &file),
              STATUS_NOT_FOUND);
    EXPECT_TRUE(foundation->defects().Messages().empty());
    file = reinterpret_cast<void*>(base + 80);
    EXPECT_EQ(
        Table().FfsFindNextFile(Services(), FV_FILETYPE_ALL, reinterpret_cast<void*>(base), &file),
        STATUS_NOT_FOUND);
    EXPECT_EQ(foundation->defects().Messages().size(), 1u);
}

TEST(DefaultsFile, TheDefaultFilesDeltaTurnsPciePwrMgmtOffForBoard20) {
    const DefaultsScenario defaults;
    const std::vector<uint8_t> contents = DefaultsFileContents(defaults);
    // The first section: six profile entries, then the store at contents offset 30.
    EXPECT_EQ(At<uint16_t>(contents, 4), 2 + 4 * 6);
    const size_t store = 30;
    EXPECT_EQ(std::memcmp(&contents[store], &AUTHENTICATED_STORE_SIGNATURE, sizeof(Guid)), 0);
    // Delta offset 114 from the store header is PciePwrMgmt's data byte, which reads 01 in the
    // base store; the second section completes board 0x20 and its OS profiles.
    EXPECT_EQ(contents[store + 114], 0x01);
    ASSERT_EQ(defaults.sections.size(), 2u);
    EXPECT_EQ(defaults.sections[1].deltas,
              (std::vector<std::pair<uint16_t, uint8_t>>{{114, 0x00}}));
}

} // namespace
} // namespace vboard
