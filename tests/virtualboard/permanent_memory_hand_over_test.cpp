// The board's side of permanent memory: the hand-over puts the scenario's descriptors in the HOB
// list before the permanent-memory PPI's notifications run (all of them, in registration order),
// the cache PPI records its calls, and the processor reports its extended leaves as the scenario
// says.
#include "Board.h"
#include "BootSession.h"
#include "ModelsFixture.h"
#include "bus/BootAbort.h"
#include "devices/Processor.h"
#include "foundation/PpiDatabase.h"
#include "guest/HostGuest.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vboard {
namespace {

// Counts in the session's record as it stands at the time of the call, so a callback that uses it
// learns which descriptors are already present.
size_t CountResourceDescriptors(const BootSession& session) {
    size_t count = 0;
    for (const HobRecord& hob : session.Record().hobs) {
        count += hob.type == HOB_TYPE_RESOURCE_DESCRIPTOR;
    }
    return count;
}

TEST(PermanentMemoryHandOver, DescriptorsFirstThenEveryNotificationInRegistrationOrder) {
    Scenario scenario = DefaultScenario();
    // The two ranges adjoin: the first starts at 0x100000 with length 0x3FF00000 and ends at
    // 0x40000000, where the second begins.
    scenario.memory.resources = {{0, 0x100000, 0x3FF00000, 0x3C07},
                                 {5, 0x40000000, 0x1000000, 0x3C03}};
    Board board(scenario);
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);

    // Two callbacks registered on the PPI; each notes its place and the descriptors it sees.
    std::vector<std::pair<int, size_t>> calls;
    std::array<uint32_t, 2> callbacks{};
    for (int i = 0; i < 2; ++i) {
        // The callback runs long after this loop, so it holds its own copy of the index, while the
        // call list and the session are captured by reference and must outlive it.
        callbacks[i] = guest->AddServiceEntry("hand-over callback", [&, i](ServiceArgs) {
            calls.emplace_back(i, CountResourceDescriptors(*session));
            return uint64_t{STATUS_SUCCESS};
        });
    }
    GuestArena& tables = session->foundation().tables();
    // The descriptors refer to the GUID by a 32-bit guest address, so both the GUID and the list
    // are placed in the guest arena.
    const uint32_t name = tables.Place(PERMANENT_MEMORY_INSTALLED_PPI_GUID);
    // Six words make two descriptors of three: flags, GUID address and callback address. The
    // terminate flag on the second one ends the list.
    const uint32_t list = tables.Place(std::array<uint32_t, 6>{
        PPI_DESCRIPTOR_NOTIFY_CALLBACK, name, callbacks[0],
        PPI_DESCRIPTOR_NOTIFY_CALLBACK | PPI_DESCRIPTOR_TERMINATE_LIST, name, callbacks[1]});
    ASSERT_EQ(session->foundation().ppis().Notify(list), STATUS_SUCCESS);
    // Registering must not call anything yet, because the PPI has not been installed.
    ASSERT_TRUE(calls.empty());

    EXPECT_EQ(session->InstallPermanentMemory(), STATUS_SUCCESS);
    // Each pair is a callback's index and the descriptor count it saw. Both must see 2, in the
    // order 0 and then 1.
    EXPECT_EQ(calls, (std::vector<std::pair<int, size_t>>{{0, 2}, {1, 2}}));

    std::vector<HobResourceDescriptor> descriptors;
    for (const HobRecord& hob : session->Record().hobs) {
        if (hob.type == HOB_TYPE_RESOURCE_DESCRIPTOR) {
            HobResourceDescriptor d{};
            // The record keeps the HOB without its header. The size is checked first, because the
            // copy below would otherwise run past the struct.
            ASSERT_EQ(hob.data.size(), sizeof d - sizeof(HobHeader));
            // Copies in behind the header, whose fields stay zero and are not compared later.
            std::memcpy(reinterpret_cast<uint8_t*>(&d) + sizeof(HobHeader), hob.data.data(),
                        hob.data.size());
            descriptors.push_back(d);
        }
    }
    ASSERT_EQ(descriptors.size(), 2u);
    const Guid zero{};
    for (size_t i = 0; i < 2; ++i) {
        const ScenarioResource& r = scenario.memory.resources[i];
        EXPECT_EQ(std::memcmp(&descriptors[i].Owner, &zero, sizeof zero), 0);
        EXPECT_EQ(descriptors[i].ResourceType, r.type);
        EXPECT_EQ(descriptors[i].ResourceAttribute, r.attribute);
        EXPECT_EQ(descriptors[i].PhysicalStart, r.start);
        EXPECT_EQ(descriptors[i].ResourceLength, r.length);
    }
    const auto& installed = session->Record().ppis;
    ASSERT_FALSE(installed.empty());
    // The hand-over's PPI must be the last one installed, and installed by the board rather than
    // by the module.
    EXPECT_EQ(
        std::memcmp(&installed.back().guid, &PERMANENT_MEMORY_INSTALLED_PPI_GUID, sizeof(Guid)), 0);
    EXPECT_FALSE(installed.back().installedByModule);
}

TEST(PermanentMemoryHandOver, AFullHobListEndsTheBoot) {
    Board board(DefaultScenario());
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);
    auto& hobs = session->foundation().hobs();
    // The loop has no body because the call does the work: it adds empty descriptors until the
    // list has no room and it returns false.
    while (hobs.AddResourceDescriptor(0, 0, 0, 0)) {
    }
    EXPECT_THROW(session->InstallPermanentMemory(), BootAbort);
}

TEST(CachePpiModel, RecordsEveryCallInOrder) {
    Board board(DefaultScenario());
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);
    ASSERT_EQ(session->InstallCachePpi(), STATUS_SUCCESS);
    void* found = nullptr;
    // The services argument is a pointer to the table pointer, so it is dereferenced once to reach
    // LocatePpi and also passed on unchanged.
    const auto services = reinterpret_cast<PeiServices*>(session->ServicesPointer());
    ASSERT_EQ((*services)->LocatePpi(services, &CACHE_PPI_GUID, 0, nullptr, &found),
              STATUS_SUCCESS);
    const auto* cache = static_cast<const CachePpi*>(found);
    EXPECT_EQ(cache->ResetCache(cache), STATUS_SUCCESS);
    // Base and length both need more than 32 bits, so a call that cut them to 32 bits would fail
    // the comparison below.
    EXPECT_EQ(cache->SetCache(cache, 0x1'2345'6000, 0xFFFF'0000'1000, 6), STATUS_SUCCESS);
    EXPECT_EQ(cache->ActivateCache(cache), STATUS_SUCCESS);

    const auto& requests = session->modules().cache().Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].op, CacheRequest::Op::Reset);
    EXPECT_EQ(requests[1].op, CacheRequest::Op::Set);
    EXPECT_EQ(requests[1].base, 0x1'2345'6000u);
    EXPECT_EQ(requests[1].length, 0xFFFF'0000'1000u);
    EXPECT_EQ(requests[1].type, 6u);
    EXPECT_EQ(requests[2].op, CacheRequest::Op::Activate);
    EXPECT_TRUE(session->foundation().defects().Messages().empty());

    // Another interface pointer than the PPI's own is the caller's defect; the call is recorded.
    const CachePpi other = *cache;
    (void)other.ResetCache(&other);
    // The request list is held by reference, so the fourth call shows up here without fetching the
    // list again.
    EXPECT_EQ(requests.size(), 4u);
    ASSERT_EQ(session->foundation().defects().Messages().size(), 1u);
    EXPECT_EQ(session->foundation().defects().Messages()[0],
              "ResetCache was called without the cache PPI's own address");
}

TEST(CachePpiModel, AbsentUnlessTheScenarioHasIt) {
    for (const bool present : {true, false}) {
        Scenario scenario = DefaultScenario();
        scenario.cachePpi = present;
        Board board(scenario);
        auto guest = MakeHostGuest();
        // Runs a whole boot instead of installing the PPI by hand, so the record shows what the
        // scenario alone brings about.
        const BootRecord record = board.Boot(*guest);
        const bool installed =
            std::any_of(record.ppis.begin(), record.ppis.end(), [](const auto& p) {
                return std::memcmp(&p.guid, &CACHE_PPI_GUID, sizeof(Guid)) == 0;
            });
        EXPECT_EQ(installed, present);
        // With the PPI present the boot must also use it at least once; without it no request can
        // be recorded.
        EXPECT_EQ(record.cacheRequests.empty(), !present);
    }
}

struct LeafCase {
    uint32_t maxExtendedLeaf;
    uint8_t addressWidth;
    // The low byte is the physical address width and the next byte the linear one. Width 39 is
    // 0x27 and 48 is 0x30, which gives 0x3027.
    uint32_t leaf80000008;
};

Scenario WithLeaves(const LeafCase& c) {
    Scenario scenario;
    scenario.cpu.maxExtendedLeaf = c.maxExtendedLeaf;
    scenario.cpu.addressWidth = c.addressWidth;
    return scenario;
}

class ExtendedLeaves : public ModelsFixture, public testing::WithParamInterface<LeafCase> {
protected:
    ExtendedLeaves() : ModelsFixture(WithLeaves(GetParam())) {}
};

// The last case ends the extended leaves at 0x80000007, so leaf 0x80000008 must answer 0 even
// though a width of 46 is set.
INSTANTIATE_TEST_SUITE_P(Scenario, ExtendedLeaves,
                         testing::Values(LeafCase{0x80000008, 39, 0x3027},
                                         LeafCase{0x80000008, 36, 0x3024},
                                         LeafCase{0x8000001F, 52, 0x3034},
                                         LeafCase{0x80000007, 46, 0}));

TEST_P(ExtendedLeaves, AnswerAsTheScenarioSays) {
    // Index 0 is EAX, where leaf 0x80000000 reports the highest extended leaf.
    EXPECT_EQ(bus.Cpuid(0x80000000)[0], GetParam().maxExtendedLeaf);
    EXPECT_EQ(bus.Cpuid(0x80000008)[0], GetParam().leaf80000008);
}

class MchScratchPad : public ModelsFixture {};

TEST_F(MchScratchPad, KeepsWhatIsWrittenInTheMchWindow) {
    constexpr uint32_t SCRATCH_PAD = 0xFED15D10;
    EXPECT_EQ(bus.MemRead(SCRATCH_PAD, 64), 0u);
    // A byte is written and the full 64 bits are read back, so the other seven bytes are shown to
    // stay 0.
    bus.MemWrite(SCRATCH_PAD, 8, 1);
    EXPECT_FALSE(LastUnclaimed());
    EXPECT_EQ(bus.MemRead(SCRATCH_PAD, 64), 1u);
    bus.MemWrite(SCRATCH_PAD + 4, 32, 0xA5A5A5A5);
    // The 32-bit write at offset 4 fills the upper half and must leave the 1 in the lower half
    // alone.
    EXPECT_EQ(bus.MemRead(SCRATCH_PAD, 64), 0xA5A5A5A500000001u);
}

} // namespace
} // namespace vboard
