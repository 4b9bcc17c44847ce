// The XIP check on images it must reject: each case takes a good image and breaks one property.
#include "BaseRelocations.h"
#include "ImageCheck.h"
#include "PeImage.h"
#include "pe/PeTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the file offset of the section's 40-byte header row, found by parsing the current bytes,
// so they must still parse when a corruption calls this. A missing section throws, which keeps a
// case from passing without having broken anything.
size_t SectionRow(const Bytes& bytes, const std::string& name) {
    const pe::Image image = pe::ParseImage(bytes);
    const pe::Section* section = image.FindSection(name);
    if (section == nullptr) {
        throw std::runtime_error("good image has no " + name);
    }
    return section->HeaderOffset;
}

void OrSectionFlags(Bytes& bytes, const std::string& name, uint32_t flags) {
    const size_t row = SectionRow(bytes, name);
    pe::Store32(bytes, row + 36, pe::Load32(bytes, row + 36) | flags);
}

void RenameSection(Bytes& bytes, const std::string& from, const char* to) {
    const size_t row = SectionRow(bytes, from);
    // All eight bytes are cleared first, since a shorter name would leave the old tail behind:
    // .CRT over .rdata would read .CRTta.
    std::memset(&bytes[row], 0, 8);
    std::memcpy(&bytes[row], to, std::strlen(to));
}

void SetDirectory(Bytes& bytes, pe::Directory which, uint32_t rva, uint32_t size) {
    // Directory rows are eight bytes each, RVA then size, indexed by the enum value.
    const size_t row =
        pe::ParseImage(bytes).Offsets.DataDirectories + 8 * static_cast<size_t>(which);
    pe::Store32(bytes, row, rva);
    pe::Store32(bytes, row + 4, size);
}

void SetImageBase(Bytes& bytes, uint32_t base) {
    pe::Store32(bytes, pe::ParseImage(bytes).Offsets.ImageBase, base);
}

// The section must exist, because the lookup result is dereferenced directly.
uint32_t RdataRva(const Bytes& bytes) {
    return pe::ParseImage(bytes).FindSection(".rdata")->VirtualAddress;
}

// A real extra section: a row after the last one (both good images leave room before their
// first section) describing 32 more bytes appended to the file and the image.
void AppendSection(Bytes& bytes, const char* name, uint32_t characteristics) {
    const pe::Image image = pe::ParseImage(bytes);
    // The new section starts at the current end of the file, which keeps its RVA equal to its file
    // offset. For the synthetic image that is 0x2A0, and both the file and SizeOfImage grow to
    // 0x2C0.
    const uint32_t rva = static_cast<uint32_t>(bytes.size());
    const size_t row = image.Sections.back().HeaderOffset + 40;
    // Checked before anything is written, so the new row can't overwrite the first section's
    // contents. A failure returns from this helper alone and leaves the bytes as they were.
    ASSERT_LE(row + 40, image.Sections.front().RawOffset);
    std::memcpy(&bytes[row], name, std::strlen(name));
    pe::Store32(bytes, row + 8, 32);
    pe::Store32(bytes, row + 12, rva);
    pe::Store32(bytes, row + 16, 32);
    pe::Store32(bytes, row + 20, rva);
    pe::Store32(bytes, row + 36, characteristics);
    pe::Store16(bytes, image.Offsets.NumberOfSections,
                static_cast<uint16_t>(image.Sections.size() + 1));
    pe::Store32(bytes, image.Offsets.SizeOfImage, rva + 32);
    bytes.resize(bytes.size() + 32, 0);
}

// One way to break a good image. Expected has to be among the faults found but need not be the
// only one, as a single edit can upset more than one check.
struct Corruption {
    const char* Name;
    std::function<void(Bytes&)> Apply;
    pe::FaultKind Expected;
};

const Corruption CORRUPTIONS[] = {
    {"WritableRdata", [](Bytes& b) { OrSectionFlags(b, ".rdata", pe::SCN_MEM_WRITE); },
     pe::FaultKind::WritableSection},
    {"ExtraDataSection", [](Bytes& b) { AppendSection(b, ".data", 0xC0000040); },
     pe::FaultKind::SectionName},
    {"ExtraReadOnlySectionOfOtherName", [](Bytes& b) { AppendSection(b, ".xdata", 0x40000040); },
     pe::FaultKind::SectionName},
    {"CrtSection", [](Bytes& b) { RenameSection(b, ".rdata", ".CRT"); },
     pe::FaultKind::SectionName},
    {"UninitialisedDataFlag",
     [](Bytes& b) { OrSectionFlags(b, ".rdata", pe::SCN_CNT_UNINITIALIZED_DATA); },
     pe::FaultKind::UninitialisedData},
    {"ZeroFilledTail",
     [](Bytes& b) {
         // The virtual size now exceeds the raw size, so the end of the section would have no
         // bytes in the file. In the synthetic image it becomes 0x40 + 0x100 = 0x140.
         const size_t row = SectionRow(b, ".rdata");
         pe::Store32(b, row + 8, pe::Load32(b, row + 16) + 0x100);
     },
     pe::FaultKind::UninitialisedData},
    {"Import", [](Bytes& b) { SetDirectory(b, pe::Directory::Import, RdataRva(b), 20); },
     pe::FaultKind::Imports},
    {"DelayImport", [](Bytes& b) { SetDirectory(b, pe::Directory::DelayImport, RdataRva(b), 32); },
     pe::FaultKind::Imports},
    {"TlsDirectory", [](Bytes& b) { SetDirectory(b, pe::Directory::Tls, RdataRva(b), 24); },
     pe::FaultKind::Tls},
    {"EmptyRelocationDirectory",
     [](Bytes& b) { SetDirectory(b, pe::Directory::BaseRelocation, 0, 0); },
     pe::FaultKind::MissingRelocations},
    {"NoRelocSection", [](Bytes& b) { RenameSection(b, ".reloc", ".rsrc"); },
     pe::FaultKind::MissingRelocations},
    {"RelocationsStrippedFlag",
     [](Bytes& b) {
         // Characteristics is the last field of the 20-byte file header, at offset 18.
         const size_t characteristics = pe::ParseImage(b).Offsets.FileHeader + 18;
         pe::Store16(b, characteristics, pe::Load16(b, characteristics) | pe::FILE_RELOCS_STRIPPED);
     },
     pe::FaultKind::MissingRelocations},
    {"Dir64Relocation",
     [](Bytes& b) {
         const pe::Image image = pe::ParseImage(b);
         const auto rva = image.DirectoryEntry(pe::Directory::BaseRelocation).Rva;
         // The ten bytes asked for are the block header and its first entry; adding 8 steps over
         // the header to that entry.
         const size_t entry = *image.FileOffsetOf(rva, 10) + 8;
         // Only the type nibble changes, to 10 (DIR64), while the page offset stays: the synthetic
         // entry 0x3210 becomes 0xA210.
         pe::Store16(b, entry, static_cast<uint16_t>(0xA000 | (pe::Load16(b, entry) & 0x0FFF)));
     },
     pe::FaultKind::BadRelocations},
    {"MisalignedBase", [](Bytes& b) { SetImageBase(b, pe::ParseImage(b).ImageBase + 16); },
     pe::FaultKind::BaseAlignment},
    {"BasePastFourGiB",
     [](Bytes& b) {
         const uint32_t size = pe::ParseImage(b).SizeOfImage;
         // Places the image's end just past 2^32 while keeping the base a multiple of 32, so
         // alignment isn't what breaks. For size 0x2A0 the base is 0xFFFFFD80 and the end
         // 0x100000020. Rounding down takes away at most 31 of the 32 bytes added, so at least one
         // byte stays past the limit.
         SetImageBase(b, (0u - size + 32) & ~31u);
     },
     pe::FaultKind::BeyondFourGiB},
    {"RvaNotFileOffset",
     [](Bytes& b) {
         const size_t row = SectionRow(b, ".text");
         // Only the RVA moves; the raw offset in the same row stays, so the two disagree by
         // 0x1000.
         pe::Store32(b, row + 12, pe::Load32(b, row + 12) + 0x1000);
     },
     pe::FaultKind::RvaNotFileOffset},
    {"ApplicationSubsystem",
     [](Bytes& b) { pe::Store16(b, pe::ParseImage(b).Offsets.Subsystem, 10); },
     pe::FaultKind::Subsystem},
    {"X64Machine", [](Bytes& b) { pe::Store16(b, pe::ParseImage(b).Offsets.FileHeader, 0x8664); },
     pe::FaultKind::Machine},
    {"Pe32Plus", [](Bytes& b) { pe::Store16(b, pe::ParseImage(b).Offsets.OptionalHeader, 0x20B); },
     pe::FaultKind::Format},
    {"TruncatedSectionTable",
     [](Bytes& b) { b.resize(pe::ParseImage(b).Offsets.SectionTable + 20); },
     pe::FaultKind::Format},
};

// Lets GoogleTest show the case's name where it would otherwise print a pointer value.
void PrintTo(const Corruption* corruption, std::ostream* out) {
    *out << corruption->Name;
}

bool HasFault(const std::vector<pe::Fault>& faults, pe::FaultKind kind) {
    return std::ranges::any_of(faults, [kind](const pe::Fault& f) { return f.Kind == kind; });
}

std::string Describe(const std::vector<pe::Fault>& faults) {
    std::string text;
    for (const auto& fault : faults) {
        text += "  " + fault.Message + "\n";
    }
    return text;
}

class GoodImageTest : public testing::TestWithParam<GoodImage> {};

TEST_P(GoodImageTest, PassesEveryCheckAndCarriesFixupsInCodeAndData) {
    const Bytes bytes = LoadGoodImage(GetParam());
    const auto faults = pe::CheckImage(bytes);
    EXPECT_TRUE(faults.empty()) << Describe(faults);

    const pe::Image image = pe::ParseImage(bytes);
    // The range is half-open and uses the virtual size: the synthetic .text covers 0x200 up to but
    // not including 0x215, so the fixup at 0x210 counts.
    const auto inSection = [&image](uint32_t rva, const char* name) {
        const pe::Section* s = image.FindSection(name);
        return rva >= s->VirtualAddress && rva < s->VirtualAddress + s->VirtualSize;
    };
    const auto fixups = pe::HighLowFixups(image);
    EXPECT_TRUE(std::ranges::any_of(fixups, [&](uint32_t rva) { return inSection(rva, ".text"); }));
    EXPECT_TRUE(
        std::ranges::any_of(fixups, [&](uint32_t rva) { return inSection(rva, ".rdata"); }));
}

INSTANTIATE_TEST_SUITE_P(Images, GoodImageTest,
                         testing::Values(GoodImage::Synthetic, GoodImage::LldFixture),
                         [](const auto& info) { return GoodImageName(info.param); });

class CorruptedImageTest : public testing::TestWithParam<std::tuple<GoodImage, const Corruption*>> {
};

TEST_P(CorruptedImageTest, IsRejectedForTheBrokenProperty) {
    const auto [which, corruption] = GetParam();
    Bytes bytes = LoadGoodImage(which);
    // Shows the image was good before the edit, so a fault found afterwards comes from the
    // corruption.
    ASSERT_TRUE(pe::CheckImage(bytes).empty());
    corruption->Apply(bytes);
    const auto faults = pe::CheckImage(bytes);
    EXPECT_TRUE(HasFault(faults, corruption->Expected)) << "faults found:\n" << Describe(faults);
}

// The pointers refer to the namespace-scope array, which outlives the tests, so parameters stay
// cheap to copy and the std::function objects are not duplicated.
std::vector<const Corruption*> AllCorruptions() {
    std::vector<const Corruption*> all;
    for (const auto& corruption : CORRUPTIONS) {
        all.push_back(&corruption);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, CorruptedImageTest,
                         testing::Combine(testing::Values(GoodImage::Synthetic,
                                                          GoodImage::LldFixture),
                                          testing::ValuesIn(AllCorruptions())),
                         [](const auto& info) {
                             // Gives names such as Synthetic_WritableRdata. GoogleTest needs them
                             // unique and limited to letters, digits and underscores, so Name must
                             // keep to that.
                             return GoodImageName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param)->Name;
                         });

} // namespace
