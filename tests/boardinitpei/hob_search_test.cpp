// HOB searches over hand-built lists: no foundation needed, the walk only reads memory.
#include "core/HobHelpers.h"
#include "core/PeiServicesHelpers.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The two names differ only in their last byte, so a comparison that stops early would take one
// for the other.
constexpr Guid GUID_A = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
constexpr Guid GUID_B = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 5}};

// Builds a HOB list in one byte vector. Positions are kept as offsets because growth may move the
// bytes; pointers from Start and At hold only until the next Add.
class HobList {
public:
    // The length covers the whole HOB, header included, so it must be at least 8, or 24 with a
    // name, which is placed right behind the header. The rest stays zero.
    HobList& Add(uint16_t type, uint16_t length, const Guid* name = nullptr) {
        const size_t at = bytes_.size();
        bytes_.resize(at + length, 0);
        HobHeader header{type, length, 0};
        std::memcpy(&bytes_[at], &header, sizeof(header));
        if (name != nullptr) {
            std::memcpy(&bytes_[at + 8], name, sizeof(Guid));
        }
        offsets_.push_back(at);
        return *this;
    }
    // Must come last: the walk is given no size and has only this marker to stop at.
    HobList& End() { return Add(HOB_TYPE_END_OF_HOB_LIST, 8); }
    const void* Start() const { return bytes_.data(); }
    const HobHeader* At(size_t index) const {
        return reinterpret_cast<const HobHeader*>(&bytes_[offsets_[index]]);
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> offsets_;
};

TEST(HobSearch, EndMarkerFirstFindsNothing) {
    HobList list;
    list.End();
    EXPECT_EQ(FindNextGuidTypeHob(list.Start()), nullptr);
    EXPECT_EQ(FindGuidHob(&GUID_A, list.Start()), nullptr);
}

// The unused HOB carries the wanted name too, so matching by name without checking the type would
// return index 1 instead of 3.
TEST(HobSearch, SkipsOtherTypesAndUnusedHobs) {
    HobList list;
    list.Add(HOB_TYPE_HANDOFF, 56)
        .Add(HOB_TYPE_UNUSED, 32, &GUID_A)
        .Add(HOB_TYPE_RESOURCE_DESCRIPTOR, 48)
        .Add(HOB_TYPE_GUID_EXTENSION, 32, &GUID_A)
        .End();
    EXPECT_EQ(FindNextGuidTypeHob(list.Start()), list.At(3));
    EXPECT_EQ(FindGuidHob(&GUID_A, list.Start()), list.At(3));
}

TEST(HobSearch, SecondGuidHobFoundPastAnotherName) {
    HobList list;
    list.Add(HOB_TYPE_HANDOFF, 56)
        .Add(HOB_TYPE_GUID_EXTENSION, 40, &GUID_B)
        .Add(HOB_TYPE_GUID_EXTENSION, 24, &GUID_A)
        .End();
    EXPECT_EQ(FindGuidHob(&GUID_A, list.Start()), list.At(2));
    EXPECT_EQ(FindGuidHob(&GUID_B, list.Start()), list.At(1));
}

TEST(HobSearch, EarlierOfTwoSameNamedHobsWins) {
    HobList list;
    list.Add(HOB_TYPE_GUID_EXTENSION, 32, &GUID_A).Add(HOB_TYPE_GUID_EXTENSION, 32, &GUID_A).End();
    EXPECT_EQ(FindGuidHob(&GUID_A, list.Start()), list.At(0));
    // Searching on from a later HOB finds the later one.
    EXPECT_EQ(FindGuidHob(&GUID_A, list.At(1)), list.At(1));
}

TEST(GuidHelpers, EqualityCoversEveryByte) {
    for (size_t byte = 0; byte < sizeof(Guid); ++byte) {
        Guid other = GUID_A;
        // Flipping one bit in each byte in turn shows that no byte of any field is left out of the
        // comparison.
        reinterpret_cast<uint8_t*>(&other)[byte] ^= 0x01;
        EXPECT_FALSE(GuidEqual(&GUID_A, &other)) << "byte " << byte;
    }
    Guid copy{};
    // The copy returns its destination.
    EXPECT_EQ(GuidCopy(&copy, &GUID_B), &copy);
    EXPECT_TRUE(GuidEqual(&copy, &GUID_B));
}

} // namespace
