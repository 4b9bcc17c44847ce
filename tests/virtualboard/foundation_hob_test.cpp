// The HOB list: the hand-off HOB and its bookkeeping, CreateHob's rounding and failures, the
// scenario's HOBs, the boot mode, and the walk the boot record is built from.
#include "FoundationFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vboard {
namespace {

// Exercises the HOB services through the foundation's service table and checks the result twice:
// in the raw list memory, and in the records that Decode makes from it. Most checks hang on
// EfiEndOfHobList in the hand-off HOB: a test reads it, creates a HOB, and expects the HOB at that
// address and the end marker moved behind it. Tests that need scenario HOBs, a fault or another
// boot mode fill in a Scenario and call PowerOn with it before they use the services; the others
// use the board as the fixture leaves it.
class HobTest : public FoundationTest {
protected:
    StatusCode Create(uint16_t type, uint16_t length, void** hob) {
        return Table().CreateHob(Services(), type, length, hob);
    }
    // The reference points into the live list, so fields read through it show the current state.
    // The check is an EXPECT because ASSERT macros can only be used in functions that return void.
    const HobHandoffInfoTable& Handoff() {
        void* list = nullptr;
        EXPECT_EQ(Table().GetHobList(Services(), &list), STATUS_SUCCESS);
        return *static_cast<const HobHandoffInfoTable*>(list);
    }
    // HOB links are 64-bit addresses whatever the host's pointer size, hence the cast through
    // uintptr_t. Board memory can be read directly at these addresses.
    static const HobHeader& HeaderAt(uint64_t address) {
        return *reinterpret_cast<const HobHeader*>(static_cast<uintptr_t>(address));
    }
};

TEST_F(HobTest, TheListStartsWithTheHandOffHobAndItsEndMarker) {
    const HobHandoffInfoTable& handoff = Handoff();
    EXPECT_EQ(Addr(&handoff), memory.peiMemoryBase);
    EXPECT_EQ(handoff.Header.HobType, HOB_TYPE_HANDOFF);
    EXPECT_EQ(handoff.Header.HobLength, 56);
    EXPECT_EQ(handoff.Header.Reserved, 0u);
    EXPECT_EQ(handoff.Version, HANDOFF_HOB_VERSION);
    EXPECT_EQ(handoff.BootMode, BOOT_WITH_FULL_CONFIGURATION);
    EXPECT_EQ(handoff.EfiMemoryBottom, memory.peiMemoryBase);
    EXPECT_EQ(handoff.EfiMemoryTop, memory.peiMemoryBase + memory.peiMemorySize);
    EXPECT_EQ(handoff.EfiFreeMemoryTop, memory.peiMemoryBase + memory.hobCapacity);
    // The hand-off HOB takes 56 bytes, and the end marker follows it directly.
    EXPECT_EQ(handoff.EfiEndOfHobList, memory.peiMemoryBase + 56);
    // The end marker is a bare 8-byte header, so free memory starts 8 bytes after it.
    EXPECT_EQ(handoff.EfiFreeMemoryBottom, handoff.EfiEndOfHobList + 8);
    EXPECT_EQ(HeaderAt(handoff.EfiEndOfHobList).HobType, HOB_TYPE_END_OF_HOB_LIST);
    EXPECT_EQ(HeaderAt(handoff.EfiEndOfHobList).HobLength, 8);
}

TEST_F(HobTest, CreateHobRoundsTheLengthUpToEightAndMovesTheEndMarker) {
    const struct {
        uint16_t length;
        // 34 becomes 40, the next multiple of 8, while 8, 16 and 48 stay as they are. 0xFFF1
        // rounds to 0xFFF8, the largest multiple of 8 that the 16-bit length field can hold.
        uint16_t rounded;
    } cases[] = {{8, 8}, {9, 16}, {15, 16}, {16, 16}, {34, 40}, {48, 48}, {0xFFF1, 0xFFF8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Must be read before the create, which moves the marker. The new HOB is expected to take
        // the place of the old marker.
        const uint64_t end = Handoff().EfiEndOfHobList;
        void* hob = nullptr;
        ASSERT_EQ(Create(HOB_TYPE_GUID_EXTENSION, c.length, &hob), STATUS_SUCCESS);
        EXPECT_EQ(Addr(hob), end);
        EXPECT_EQ(HeaderAt(end).HobType, HOB_TYPE_GUID_EXTENSION);
        EXPECT_EQ(HeaderAt(end).HobLength, c.rounded);
        EXPECT_EQ(HeaderAt(end).Reserved, 0u);
        EXPECT_EQ(Handoff().EfiEndOfHobList, end + c.rounded);
        EXPECT_EQ(Handoff().EfiFreeMemoryBottom, end + c.rounded + 8);
        EXPECT_EQ(HeaderAt(end + c.rounded).HobType, HOB_TYPE_END_OF_HOB_LIST);
    }
    const auto records = foundation->hobs().Decode(foundation->defects());
    // Record 0 is the hand-off HOB, so case i is found at record i + 1.
    ASSERT_EQ(records.size(), 1 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(records[i + 1].length, cases[i].rounded);
    }
    EXPECT_TRUE(foundation->defects().Messages().empty());
}

TEST_F(HobTest, CreateHobRejectsLengthsNoHobCanHave) {
    // 0 and 7 are shorter than the 8-byte header. 0xFFF9 and 0xFFFF would round up to 0x10000,
    // which no longer fits in 16 bits.
    for (const uint16_t length : {0, 7, 0xFFF9, 0xFFFF}) {
        SCOPED_TRACE(length);
        void* hob = nullptr;
        EXPECT_EQ(Create(HOB_TYPE_GUID_EXTENSION, length, &hob), STATUS_INVALID_PARAMETER);
        EXPECT_EQ(hob, nullptr);
    }
    // 24 is a valid length, so only the null out pointer can cause this rejection.
    EXPECT_EQ(Create(HOB_TYPE_GUID_EXTENSION, 24, nullptr), STATUS_INVALID_PARAMETER);
    // The end marker is still right behind the 56-byte hand-off HOB, so no rejected call changed
    // the list.
    EXPECT_EQ(Handoff().EfiEndOfHobList, memory.peiMemoryBase + 56);
}

TEST_F(HobTest, CreateHobFailsWhenTheListIsFull) {
    void* hob = nullptr;
    StatusCode status = STATUS_SUCCESS;
    uint32_t created = 0;
    // 0xFFF8 is already a multiple of 8, so each HOB uses exactly that much and the count can be
    // computed.
    while ((status = Create(HOB_TYPE_GUID_EXTENSION, 0xFFF8, &hob)) == STATUS_SUCCESS) {
        ++created;
    }
    EXPECT_EQ(status, STATUS_OUT_OF_RESOURCES);
    // The hand-off HOB (56) and the end marker (8) are not available for new HOBs. With a capacity
    // of 262144, for example, 262080 / 65528 gives 3, because four HOBs would need 262112 bytes.
    EXPECT_EQ(created, (memory.hobCapacity - 56 - 8) / 0xFFF8);
    EXPECT_LE(Handoff().EfiFreeMemoryBottom, Handoff().EfiFreeMemoryTop);
    EXPECT_EQ(foundation->hobs().Decode(foundation->defects()).size(), 1 + created);
}

TEST_F(HobTest, TheNthCreateHobFailsWhenTheScenarioSaysSo) {
    Scenario scenario;
    // The count starts at 1 and the fault hits a single call: the second create fails and the
    // third works again.
    scenario.faults.failCreateHob = 2;
    PowerOn(scenario);
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    EXPECT_EQ(Create(HOB_TYPE_GUID_EXTENSION, 24, &first), STATUS_SUCCESS);
    const uint64_t end = Handoff().EfiEndOfHobList;
    EXPECT_EQ(Create(HOB_TYPE_GUID_EXTENSION, 24, &second), STATUS_OUT_OF_RESOURCES);
    EXPECT_EQ(second, nullptr);
    // The failed call leaves the marker alone, so the third HOB lands where the second would have
    // been.
    EXPECT_EQ(Handoff().EfiEndOfHobList, end);
    EXPECT_EQ(Create(HOB_TYPE_GUID_EXTENSION, 24, &third), STATUS_SUCCESS);
    EXPECT_EQ(Addr(third), end);
}

TEST_F(HobTest, ScenarioHobsFollowTheHandOffHob) {
    Scenario scenario;
    // A GUID HOB is 8 bytes of header, 16 of GUID, then data. Three data bytes make 27, rounded to
    // 32; no data makes 24.
    scenario.hobs = {{GUID_A, {1, 2, 3}}, {GUID_B, {}}};
    PowerOn(scenario);
    void* hob = nullptr;
    ASSERT_EQ(Create(HOB_TYPE_CPU, 16, &hob), STATUS_SUCCESS);

    const auto records = foundation->hobs().Decode(foundation->defects());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].type, HOB_TYPE_HANDOFF);
    EXPECT_EQ(records[0].data.size(), 48u);
    EXPECT_EQ(records[1].address, memory.peiMemoryBase + 56);
    EXPECT_EQ(records[1].type, HOB_TYPE_GUID_EXTENSION);
    EXPECT_EQ(records[1].length, 32);
    ASSERT_TRUE(records[1].guid);
    EXPECT_EQ(std::memcmp(&*records[1].guid, &GUID_A, sizeof(Guid)), 0);
    // Decoded data runs to the rounded length, so it is 32 - 24 = 8 bytes with the padding, not
    // the 3 that were given.
    ASSERT_EQ(records[1].data.size(), 8u);
    EXPECT_EQ(records[1].data[0], 1);
    EXPECT_EQ(records[1].data[2], 3);
    EXPECT_EQ(records[2].length, 24);
    EXPECT_TRUE(records[2].data.empty());
    EXPECT_EQ(records[3].address, Addr(hob));
    EXPECT_EQ(records[3].type, HOB_TYPE_CPU);
    // Without a GUID everything after the header counts as data: 16 - 8 = 8 bytes.
    EXPECT_FALSE(records[3].guid);
    EXPECT_EQ(records[3].data.size(), 8u);
}

TEST_F(HobTest, SetBootModeIsWhatGetBootModeAndTheHandOffHobSay) {
    Scenario scenario;
    scenario.bootMode = BOOT_ON_S3_RESUME;
    PowerOn(scenario);
    // Starts as a value that neither expected mode has, so a call that left it unwritten would
    // show.
    BootMode mode = 0xFFFFFFFF;
    ASSERT_EQ(Table().GetBootMode(Services(), &mode), STATUS_SUCCESS);
    EXPECT_EQ(mode, BOOT_ON_S3_RESUME);
    EXPECT_EQ(Handoff().BootMode, BOOT_ON_S3_RESUME);

    ASSERT_EQ(Table().SetBootMode(Services(), BOOT_WITH_DEFAULT_SETTINGS), STATUS_SUCCESS);
    ASSERT_EQ(Table().GetBootMode(Services(), &mode), STATUS_SUCCESS);
    EXPECT_EQ(mode, BOOT_WITH_DEFAULT_SETTINGS);
    EXPECT_EQ(Handoff().BootMode, BOOT_WITH_DEFAULT_SETTINGS);
    EXPECT_EQ(foundation->bootMode(), BOOT_WITH_DEFAULT_SETTINGS);
}

TEST_F(HobTest, ABrokenHobLengthEndsTheWalkWithADefect) {
    void* hob = nullptr;
    ASSERT_EQ(Create(HOB_TYPE_GUID_EXTENSION, 24, &hob), STATUS_SUCCESS);
    // A zero length would keep a walk on the same HOB for ever, so Decode has to stop here.
    static_cast<HobHeader*>(hob)->HobLength = 0;
    const auto records = foundation->hobs().Decode(foundation->defects());
    // Only the hand-off HOB is returned; the broken one is left out and reported as one defect.
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(foundation->defects().Messages().size(), 1u);
}

} // namespace
} // namespace vboard
