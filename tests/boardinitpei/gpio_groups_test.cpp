// The per-group operations on the powered board: clearing the event status registers, reading a
// pad's ownership, and the GPE group mapping in the PMC and every community.
#include "GpioTestSupport.h"
#include "gpio/BoardGpioTables.h"
#include "scenario/TraceMatch.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Gathers the addresses of the GPIO writes in `trace` and checks on the way that each write is all
// ones, the value that clears every bit of a write-one-to-clear status register. The set drops
// repeats, so the sizes the tests compare count distinct registers, and a register written twice
// would not show.
std::set<uint32_t> WrittenAddresses(const std::vector<vboard::TraceRecord>& trace) {
    std::set<uint32_t> addresses;
    for (const vboard::TraceRecord& write : GpioWrites(trace)) {
        EXPECT_EQ(write.value, 0xFFFFFFFFu) << std::hex << write.address;
        addresses.insert(write.address);
    }
    return addresses;
}

TEST(ClearGpioEventStatus, FullSeriesGroupNineHasNoSmiOrNmiStatus) {
    PoweredBoard powered;
    vboard::GpioCommunity& community = Community(powered, 0xAD);
    // Some status bits are set beforehand, so the zeros read at the end show that the all-ones
    // writes cleared them.
    community.Set(0x100, 32, 0x00000F0F);
    community.Set(0x140, 32, 0x00000101);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(ClearGpioEventStatus(), STATUS_SUCCESS);
    const std::set<uint32_t> written = WrittenAddresses(powered.AccessesFrom(start));
    // An address is 0xFD, the port, then the register offset: 0xFDAD0100 is port 0xAD, offset
    // 0x100. The four kinds of status start at 0x100, 0x140, 0x180 and 0x1C0.
    EXPECT_TRUE(written.contains(0xFDAD0100)) << "interrupt status";
    EXPECT_TRUE(written.contains(0xFDAD0140)) << "GPE status";
    EXPECT_FALSE(written.contains(0xFDAD0180)) << "no SMI status";
    EXPECT_FALSE(written.contains(0xFDAD01C0)) << "no NMI status";
    // Nine groups with all four registers and group 9 with two.
    EXPECT_EQ(written.size(), 9u * 4 + 2);
    EXPECT_EQ(community.Get(0x100, 32), 0u);
    EXPECT_EQ(community.Get(0x140, 32), 0u);
}

TEST(ClearGpioEventStatus, CompactSeriesWritesItsEightGroups) {
    PoweredBoard powered(GpioScenario(COMPACT_PCH_LPC_ID));
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(ClearGpioEventStatus(), STATUS_SUCCESS);
    const std::set<uint32_t> written = WrittenAddresses(powered.AccessesFrom(start));
    // Groups 0 to 4 with SMI and NMI, groups 5 to 7 without.
    EXPECT_EQ(written.size(), 5u * 4 + 3 * 2);
    // Each further group in a community is 4 bytes on: group 6 is at 0x100 + 4 in port 0xAC, and
    // group 4's NMI status at 0x1C0 + 8 in port 0xAE.
    EXPECT_TRUE(written.contains(0xFDAC0104)) << "group 6 interrupt status";
    EXPECT_FALSE(written.contains(0xFDAC0184)) << "group 6 has no SMI status";
    EXPECT_TRUE(written.contains(0xFDAE01C8)) << "group 4 NMI status";
}

TEST(ClearGpioEventStatus, PchOfNeitherSeriesWritesNothing) {
    PoweredBoard powered(GpioScenario(UNSUPPORTED_PCH_LPC_ID));
    const uint64_t start = powered.AccessCount();
    // A PCH of neither series still yields success here, whereas MapGpioGroupsToGpe returns an
    // invalid parameter for it.
    EXPECT_EQ(ClearGpioEventStatus(), STATUS_SUCCESS);
    EXPECT_TRUE(GpioWrites(powered.AccessesFrom(start)).empty());
}

TEST(GetPadOwnership, PadNineIsInTheSecondRegisterAtBitsFiveToFour) {
    // Eight pads share a 32-bit register, four bits each, so pad 9 is in register 0x20 + 4 at
    // shift 4, and ownership 2 makes that register 0x20. Pad 1 has the same bits of the register
    // before it but another value, so reading the wrong register would show.
    PoweredBoard powered(GpioScenario(FULL_PCH_LPC_ID, {{0x01000009, 2}, {0x01000001, 3}}));
    const uint64_t start = powered.AccessCount();
    uint32_t ownership = 0xEE;
    EXPECT_EQ(GetPadOwnership(0x01000009, &ownership), STATUS_SUCCESS);
    EXPECT_EQ(ownership, 2u);
    const auto found = FindInOrder(powered.AccessesFrom(start), {MemRead(32, 0xFDAF0024)});
    EXPECT_TRUE(found[0].has_value());
    EXPECT_EQ(Community(powered, 0xAF).Get(0x24, 32), 0x20u);
    EXPECT_EQ(GetPadOwnership(0x01000001, &ownership), STATUS_SUCCESS);
    EXPECT_EQ(ownership, 3u);
    // Pad 8 shares pad 9's register, so its 0 shows that the neighbour's bits are masked off.
    EXPECT_EQ(GetPadOwnership(0x01000008, &ownership), STATUS_SUCCESS);
    EXPECT_EQ(ownership, 0u);
}

TEST(GetPadOwnership, GroupOrPadPastTheTableIsInvalidAndLeavesTheResult) {
    PoweredBoard powered;
    // Bits 16 to 23 hold the group and the low bits the pad: pad 24 of group 0, group index 10,
    // and pad 13 of group 4.
    for (const uint32_t padId : {0x01000018u, 0x010A0000u, 0x0104000Du}) {
        uint32_t ownership = 0xEE;
        EXPECT_EQ(GetPadOwnership(padId, &ownership), STATUS_INVALID_PARAMETER)
            << std::hex << padId;
        EXPECT_EQ(ownership, 0xEEu);
    }
}

constexpr uint8_t COMMUNITY_PORTS[] = {0xAF, 0xAE, 0xAD, 0xAC};

TEST(MapGpioGroupsToGpe, WritesThePmcThenEachCommunityKeepingTheirOtherBits) {
    PoweredBoard powered;
    // PchEntryInit places the PWRM block; here the test does.
    vboard::Pmc& pmc = powered.board.models().pmc();
    pmc.MmioWrite(0x48, 32, 0xFE000000);
    pmc.MmioWrite(0x44, 16, 0x0180);
    for (const uint8_t port : COMMUNITY_PORTS) {
        // Starting from all ones shows which bits the mapping owns: 0xFFF436FF afterwards means
        // that only bits 8 to 19 were replaced.
        Community(powered, port).Set(0x10, 32, 0xFFFFFFFF);
    }
    // The PMC has the same field in its low 12 bits. They start all set, so an OR without clearing
    // first would leave 0xFFF, not 0x436.
    pmc.pwrm().Set(0x120, 32, 0x00000FFF);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(MapGpioGroupsToGpe(), STATUS_SUCCESS);
    const auto found =
        FindInOrder(powered.AccessesFrom(start),
                    {MemWrite(32, 0xFE000120, 0x436), MemWrite(32, 0xFDAF0010),
                     MemWrite(32, 0xFDAE0010), MemWrite(32, 0xFDAD0010), MemWrite(32, 0xFDAC0010)});
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].has_value()) << "write " << i;
    }
    for (const uint8_t port : COMMUNITY_PORTS) {
        EXPECT_EQ(Community(powered, port).Get(0x10, 32), 0xFFF436FFu) << std::hex << int{port};
    }
    EXPECT_EQ(pmc.pwrm().Get(0x120, 32), 0x436u);
}

TEST(MapGpioGroupsToGpe, WithoutAPmcTheCommunitiesAreStillMapped) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.pmcPresent = false;
    PoweredBoard powered(scenario);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(MapGpioGroupsToGpe(), STATUS_SUCCESS);
    for (const vboard::TraceRecord& record : powered.AccessesFrom(start)) {
        EXPECT_FALSE(record.address == 0xFE000120) << "PWRM is not written";
    }
    EXPECT_EQ(Community(powered, 0xAC).Get(0x10, 32), 0x00043600u);
}

// Register 0x48 left at 0: no access lands in low memory, where the unassigned base would put
// the PWRM registers.
TEST(MapGpioGroupsToGpe, AnUnassignedPwrmBaseIsNotAccessed) {
    PoweredBoard powered;
    powered.board.models().pmc().Set(0x48, 32, 0);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(MapGpioGroupsToGpe(), STATUS_SUCCESS);
    for (const vboard::TraceRecord& record : powered.AccessesFrom(start)) {
        // An unassigned base of 0 would put the mapping register at 0x120, well below this limit.
        // The kind check leaves out accesses that are not to memory.
        EXPECT_FALSE(record.kind == vboard::AccessKind::Mem && record.address < 0x10000)
            << std::hex << record.address;
    }
    EXPECT_EQ(Community(powered, 0xAC).Get(0x10, 32), 0x00043600u);
}

TEST(MapGpioGroupsToGpe, PchWithoutGroupsSixThreeAndFourWritesNothing) {
    for (const uint16_t lpcId : {COMPACT_PCH_LPC_ID, UNSUPPORTED_PCH_LPC_ID}) {
        PoweredBoard powered(GpioScenario(lpcId));
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(MapGpioGroupsToGpe(), STATUS_INVALID_PARAMETER) << std::hex << lpcId;
        for (const vboard::TraceRecord& record : powered.AccessesFrom(start)) {
            // Every access must be a read, so a write to the PMC fails this as well as one to a
            // community.
            EXPECT_EQ(record.dir, vboard::AccessDir::Read) << std::hex << record.address;
        }
    }
}

} // namespace
