// The firmware-volume builder makes volumes a PI reader accepts (header checksum, block map,
// file checksums, state, alignment), and the foundation's volume and file search walks them as
// the module calls it.
#include "FoundationFixture.h"
#include "firmware-volume/DefaultsFile.h"
#include "firmware-volume/FirmwareVolumeBuilder.h"
#include "firmware-volume/ModuleVolume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <ostream>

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

// A byte of FILES' volume changed, and what the foundation then finds: the volume itself, and
// the first file of any type (the raw file at 72, the freeform file at 104).
struct DamageCase {
    const char* name;
    size_t offset;
    uint8_t flip;       // xor-ed into the byte
    bool headerSumKept; // the raw file's header checksum changed to match (a bit set by the flip)
    bool volumeFound;
    uint32_t firstFile; // 0: none
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class FirmwareVolumeDamage : public FirmwareVolumeSearchTest,
                             public testing::WithParamInterface<DamageCase> {};

TEST_P(FirmwareVolumeDamage, IsWalkedAsAFoundationReadingFlashMust) {
    std::vector<uint8_t> volume = BuildFirmwareVolume(FILES);
    volume[GetParam().offset] ^= GetParam().flip;
    if (GetParam().headerSumKept) {
        volume[72 + 16] = static_cast<uint8_t>(volume[72 + 16] - GetParam().flip);
    }
    const uint32_t base = Place(volume);
    void* found = nullptr;
    ASSERT_EQ(Table().FfsFindNextVolume(Services(), 0, &found),
              GetParam().volumeFound ? STATUS_SUCCESS : STATUS_NOT_FOUND);
    if (!GetParam().volumeFound) {
        return;
    }
    EXPECT_EQ(Addr(found), base);
    void* file = nullptr;
    const StatusCode status =
        Table().FfsFindNextFile(Services(), FV_FILETYPE_ALL, reinterpret_cast<void*>(base), &file);
    if (GetParam().firstFile == 0) {
        EXPECT_EQ(status, STATUS_NOT_FOUND);
    } else {
        ASSERT_EQ(status, STATUS_SUCCESS);
        EXPECT_EQ(Addr(file), base + GetParam().firstFile);
    }
    EXPECT_TRUE(foundation->defects().Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FirmwareVolumeDamage,
    testing::Values(DamageCase{"Intact", 0, 0, false, true, 72},
                    DamageCase{"VolumeChecksum", 50, 0x01, false, false, 0},
                    DamageCase{"VolumeSignature", 40, 0x01, false, false, 0},
                    DamageCase{"VolumeFileSystem", 16, 0x01, false, false, 0},
                    // The raw file's header no longer sums to zero: its size cannot be trusted,
                    // so the walk ends there and the freeform file behind it is not reached.
                    DamageCase{"FileHeaderChecksum", 72 + 16, 0x01, false, true, 0},
                    DamageCase{"FileName", 72, 0x01, false, true, 0},
                    // A size past the volume's end under a right checksum ends the walk too.
                    DamageCase{"FileSizePastTheVolume", 72 + 22, 0x10, true, true, 0},
                    // The raw file's data no longer matches its checksum: passed over.
                    DamageCase{"FileData", 72 + 24, 0x01, false, true, 104},
                    DamageCase{"FileChecksum", 72 + 17, 0x01, false, true, 104},
                    DamageCase{"FileDeleted", 72 + 23, FILE_DELETED, false, true, 104}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(FirmwareVolumeSearchTest, AFileWithoutADataChecksumMustCarryTheFixedValue) {
    std::vector<uint8_t> volume = BuildFirmwareVolume(FILES);
    ASSERT_EQ(volume[104 + 17], FFS_FIXED_CHECKSUM); // the freeform file keeps no data checksum
    volume[104 + 24] ^= 0xFF;                        // so its data may change
    volume[72 + 23] ^= FILE_DELETED;                 // the raw file before it is deleted
    const uint32_t base = Place(volume);
    void* file = nullptr;
    ASSERT_EQ(
        Table().FfsFindNextFile(Services(), FV_FILETYPE_ALL, reinterpret_cast<void*>(base), &file),
        STATUS_SUCCESS);
    EXPECT_EQ(Addr(file), base + 104);

    volume[104 + 17] = 0x00;
    file = nullptr;
    const uint32_t other = Place(volume);
    EXPECT_EQ(
        Table().FfsFindNextFile(Services(), FV_FILETYPE_ALL, reinterpret_cast<void*>(other), &file),
        STATUS_NOT_FOUND);
}

TEST_F(FirmwareVolumeSearchTest, SectionsOfAFileAreFoundByType) {
    const std::vector<FirmwareSection> sections = {
        {.type = SECTION_TYPE_PEI_DEPEX, .body = {DEPEX_END}},
        {.type = SECTION_TYPE_PE32, .body = {0x4D, 0x5A, 1, 2, 3}, .bodyAlignment = 16},
        {.type = SECTION_TYPE_USER_INTERFACE, .body = {'B', 0, 0, 0}}};
    const std::vector<FirmwareFile> files = {
        {.name = GUID_A, .type = FV_FILETYPE_PEIM, .contents = FileFromSections(sections)}};
    const uint32_t base = Place(BuildFirmwareVolume(files));
    FirmwareVolumeSearch& search = foundation->volumes();
    uint32_t file = 0;
    ASSERT_EQ(search.FindNextFile(FV_FILETYPE_PEIM, base, file), STATUS_SUCCESS);

    const std::vector<size_t> bodies = SectionBodyOffsets(sections);
    SectionData pe32;
    ASSERT_EQ(search.FindSectionData(SECTION_TYPE_PE32, file, pe32), STATUS_SUCCESS);
    EXPECT_EQ(pe32.address, file + sizeof(FfsFileHeader) + bodies[1]);
    EXPECT_EQ(pe32.size, 5u);
    EXPECT_EQ(guest->Read<uint8_t>(pe32.address), 0x4D);
    SectionData name;
    ASSERT_EQ(search.FindSectionData(SECTION_TYPE_USER_INTERFACE, file, name), STATUS_SUCCESS);
    EXPECT_EQ(name.address, file + sizeof(FfsFileHeader) + bodies[2]);
    SectionData none;
    constexpr uint8_t SECTION_TYPE_TE = 0x12; // none in this file
    EXPECT_EQ(search.FindSectionData(SECTION_TYPE_TE, file, none), STATUS_NOT_FOUND);
    EXPECT_TRUE(foundation->defects().Messages().empty());

    EXPECT_EQ(search.FindSectionData(SECTION_TYPE_PE32, file + 8, none), STATUS_NOT_FOUND);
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
