// Moving an image to its XIP bases, and telling a true rebase from a copy that differs elsewhere.
#include "BaseRelocations.h"
#include "ImageCheck.h"
#include "PeImage.h"
#include "pe/PeTestImages.h"
#include "pe/SyntheticImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

namespace {

using Bytes = std::vector<uint8_t>;

// Collects the file offsets of all four bytes of each fixup, for use as the `moving` set below.
// Each fixup has to map to bytes in the file, as the optional offset is dereferenced unchecked.
std::set<size_t> FixupBytes(const pe::Image& image) {
    std::set<size_t> bytes;
    for (const uint32_t rva : pe::HighLowFixups(image)) {
        for (size_t i = 0; i < 4; ++i) {
            bytes.insert(*image.FileOffsetOf(rva, 4) + i);
        }
    }
    return bytes;
}

// Every byte but the ImageBase field and the `moving` ones is the original's.
void ExpectUnchangedElsewhere(const pe::Image& original, const Bytes& moved,
                              const std::set<size_t>& moving) {
    // Fatal, so that the loop never indexes past the end of the original.
    ASSERT_EQ(moved.size(), original.Bytes.size());
    for (size_t offset = 0; offset < moved.size(); ++offset) {
        // Unsigned subtraction tests both ends at once: an offset below the field wraps to a huge
        // value and fails the comparison. With the field at 0x74, offsets 0x74 to 0x77 give 0 to
        // 3.
        const bool imageBaseField = offset - original.Offsets.ImageBase < 4;
        if (!imageBaseField && !moving.contains(offset)) {
            ASSERT_EQ(moved[offset], original.Bytes[offset]) << "file offset " << offset;
        }
    }
}

TEST(HighLowFixups, ListsTheHighLowEntriesAndSkipsPadding) {
    const auto fixups = pe::HighLowFixups(pe::ParseImage(synthetic::BuildImage()));
    // Comparing whole vectors checks the order as well as the contents.
    EXPECT_EQ(fixups,
              std::vector<uint32_t>(std::begin(synthetic::FIXUPS), std::end(synthetic::FIXUPS)));
}

struct Move {
    uint32_t From;
    uint32_t To;
};

class SyntheticRebaseTest : public testing::TestWithParam<Move> {};

// Each fixup's dword moves by the delta modulo 2^32 (a move to a lower base wraps), ImageBase
// takes the new base, and nothing else changes: not even the dword the padding entry names.
TEST_P(SyntheticRebaseTest, MovesEachFixupByTheDeltaAndNothingElse) {
    const auto [from, to] = GetParam();
    const pe::Image original = pe::ParseImage(synthetic::BuildImage(from));
    const Bytes moved = pe::Rebase(original, to);

    EXPECT_EQ(pe::Load32(moved, original.Offsets.ImageBase), to);
    std::set<size_t> moving;
    for (const uint32_t rva : synthetic::FIXUPS) {
        // RVAs index the bytes directly because they equal file offsets here. Moving from
        // 0x10000000 to 0xFFD1A920, the first dword goes from 0x10000240 to 0xFFD1AB60.
        EXPECT_EQ(pe::Load32(moved, rva), pe::Load32(original.Bytes, rva) + (to - from));
        moving.insert({rva, rva + 1, rva + 2, rva + 3});
    }
    ExpectUnchangedElsewhere(original, moved, moving);
    EXPECT_EQ(pe::Load32(moved, synthetic::UNRELOCATED_ADDRESS), from + synthetic::TEXT_RVA);
    // Moving back has to restore the exact original, which holds only if the wrapped additions
    // cancel out.
    EXPECT_EQ(pe::Rebase(pe::ParseImage(moved), from), original.Bytes);
}

// The third move wraps the addresses past 2^32: 0xFFFF0240 + 0x20000 becomes 0x00010240. The last
// has a delta of zero and must change nothing.
INSTANTIATE_TEST_SUITE_P(Bases, SyntheticRebaseTest,
                         testing::Values(Move{synthetic::BASE, 0xFFD1A920},
                                         Move{synthetic::BASE, 0xFFF2D920},
                                         Move{0xFFFF0000, 0x00010000},
                                         Move{0xFFD1A920, 0xFFD1A920}));

TEST(Rebase, RefusesARelocationTypeOtherThanHighLow) {
    Bytes bytes = synthetic::BuildImage();
    // Replaces the second entry, 0x3240, with 0xA240: same offset, different type.
    pe::Store16(bytes, synthetic::RELOC_RVA + 10, 0xA000 | synthetic::FIXUPS[1]); // DIR64
    EXPECT_THROW(pe::Rebase(pe::ParseImage(bytes), 0xFFD1A920), pe::FormatError);
}

TEST(Rebase, RefusesAFixupOutsideTheSections) {
    Bytes bytes = synthetic::BuildImage();
    // Offsets are relative to the page, so the first fixup now names 0x5210, far beyond the
    // image's end at 0x2A0.
    pe::Store32(bytes, synthetic::RELOC_RVA, 0x5000); // the block's page lies past the image
    EXPECT_THROW(pe::Rebase(pe::ParseImage(bytes), 0xFFD1A920), pe::FormatError);
}

class LldFixtureRebaseTest : public testing::TestWithParam<uint32_t> {};

TEST_P(LldFixtureRebaseTest, CopyIsFitAndDiffersOnlyAtFixupsByTheDelta) {
    const pe::Image original = pe::ParseImage(LoadGoodImage(GoodImage::LldFixture));
    const uint32_t base = GetParam();
    const Bytes moved = pe::Rebase(original, base);

    EXPECT_TRUE(pe::CheckImage(moved).empty());
    const std::set<size_t> fixupBytes = FixupBytes(original);
    // With no fixups the loop below would pass without checking anything.
    ASSERT_FALSE(fixupBytes.empty());
    for (const uint32_t rva : pe::HighLowFixups(original)) {
        const size_t offset = *original.FileOffsetOf(rva, 4);
        // Both subtractions are modulo 2^32, so the comparison also holds when the new base is
        // lower than the old one.
        EXPECT_EQ(pe::Load32(moved, offset) - pe::Load32(original.Bytes, offset),
                  base - original.ImageBase);
    }
    ExpectUnchangedElsewhere(original, moved, fixupBytes);
}

INSTANTIATE_TEST_SUITE_P(XipBases, LldFixtureRebaseTest, testing::Values(0xFFD1A920u, 0xFFF2D920u),
                         [](const auto& info) { return pe::Hex(info.param).substr(2); });

// One way to spoil a correct copy. Apply also receives the original, whose parsed layout locates
// the bytes to change.
struct CopyDefect {
    const char* Name;
    std::function<void(Bytes& copy, const pe::Image& original)> Apply;
};

const CopyDefect COPY_DEFECTS[] = {
    {"ByteChangedInCode",
     [](Bytes& copy, const pe::Image& original) {
         // XOR with 1 is certain to change the byte, whatever the section holds there.
         copy[original.FindSection(".text")->RawOffset] ^= 0x01;
     }},
    {"ByteChangedInRelocationTable",
     [](Bytes& copy, const pe::Image& original) {
         // Offset 9 is the high byte of the first entry, after the eight-byte block header. In the
         // synthetic image 0x3210 becomes 0x3310, still a HIGHLOW entry but for another address.
         copy[original.FindSection(".reloc")->RawOffset + 9] ^= 0x01;
     }},
    {"FixupMovedByAnotherDelta",
     [](Bytes& copy, const pe::Image& original) {
         const size_t offset = *original.FileOffsetOf(pe::HighLowFixups(original).front(), 4);
         pe::Store32(copy, offset, pe::Load32(copy, offset) + 0x20);
     }},
    {"ImageBasePatchedButFixupsNotApplied",
     [](Bytes& copy, const pe::Image& original) {
         // Read before the copy is overwritten; the result names the new base while its addresses
         // still suit the old one.
         const uint32_t base = pe::Load32(copy, original.Offsets.ImageBase);
         copy = original.Bytes;
         pe::Store32(copy, original.Offsets.ImageBase, base);
     }},
    {"OneByteLonger", [](Bytes& copy, const pe::Image&) { copy.push_back(0); }},
};

void PrintTo(const CopyDefect* defect, std::ostream* out) {
    *out << defect->Name;
}

class CopyDefectTest : public testing::TestWithParam<std::tuple<GoodImage, const CopyDefect*>> {};

TEST_P(CopyDefectTest, IsRejectedAgainstTheOriginal) {
    const auto [which, defect] = GetParam();
    const pe::Image original = pe::ParseImage(LoadGoodImage(which));
    Bytes copy = pe::Rebase(original, 0xFFD1A920);
    // The undamaged copy has to pass first, so the faults found later come from the defect.
    ASSERT_TRUE(pe::CheckCopy(original, pe::ParseImage(copy)).empty());

    defect->Apply(copy, original);
    // The copy is parsed again after the edit, so a defect must leave it parseable or the test
    // would fail on an exception.
    const auto faults = pe::CheckCopy(original, pe::ParseImage(copy));
    ASSERT_FALSE(faults.empty());
    // Stricter than finding the kind somewhere in the list: the mismatch must be the first fault
    // reported. The fatal check above keeps front() from being called on an empty list.
    EXPECT_EQ(faults.front().Kind, pe::FaultKind::CopyMismatch) << faults.front().Message;
}

// Hands out pointers into the namespace-scope array, so its entries must not move or be destroyed
// while tests run.
std::vector<const CopyDefect*> AllCopyDefects() {
    std::vector<const CopyDefect*> all;
    for (const auto& defect : COPY_DEFECTS) {
        all.push_back(&defect);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyDefectTest,
                         testing::Combine(testing::Values(GoodImage::Synthetic,
                                                          GoodImage::LldFixture),
                                          testing::ValuesIn(AllCopyDefects())),
                         [](const auto& info) {
                             // Joins both parts into names such as LldFixture_OneByteLonger, which
                             // must be unique within the suite.
                             return GoodImageName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param)->Name;
                         });

} // namespace
