// The HSIO lane tuning passes: which entries reach which port's tuning words, the board pass
// before the generic one, the root-port keys of wider links, the masks, and the PCHs without a
// table. Expected values come from the table's documented values (HsioTuningTable.cpp).
#include "PoweredBoard.h"
#include "policy/HsioLaneTuning.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

using vboard::Scenario;

constexpr uint32_t SataWord0(std::optional<uint32_t> boost, std::optional<uint32_t> gen1) {
    return (boost ? (1u << 14) | (*boost << 15) : 0) | (gen1 ? (1u << 21) | (*gen1 << 22) : 0);
}
constexpr uint32_t SataWord1(std::optional<uint32_t> gen2) {
    return gen2 ? 1u | (*gen2 << 1) : 0;
}
constexpr uint32_t PcieWord0(std::optional<uint32_t> peaking) {
    return peaking ? 1u | (*peaking << 1) : 0;
}

struct Tuned {
    explicit Tuned(Scenario scenario = vboard::DefaultScenario()) : powered(std::move(scenario)) {
        std::memset(policy.get(), 0, sizeof(PchPolicy));
    }
    void Apply(uint16_t boardId) { ApplyHsioLaneTuning(boardId, &settings, policy.get()); }

    uint32_t SataWord0Of(uint32_t port) const { return policy->SataLaneTuning[port].Word0; }
    uint32_t SataWord1Of(uint32_t port) const { return policy->SataLaneTuning[port].Word1; }
    uint32_t PcieWord0Of(uint32_t port) const { return policy->PcieLaneTuning[port].Word0; }

    PoweredBoard powered;
    PchSettings settings{};
    std::unique_ptr<PchPolicy> policy = std::make_unique<PchPolicy>();
};

// A port's expected tuning words; nullopt fields stay invalid.
struct SataExpectation {
    uint8_t port;
    std::optional<uint32_t> boost, gen1, gen2;
};
struct PcieExpectation {
    uint8_t port;
    std::optional<uint32_t> peaking;
};

struct PassCase {
    const char* what;
    uint16_t boardId;
    std::array<uint32_t, 8> owners;
    std::vector<SataExpectation> sata;
    std::vector<PcieExpectation> pcie;
};

// Lanes 6-9 USB 3.0 and lane 18 SATA, so board 0x40 matches nothing but its lane-18 SATA rows.
constexpr std::array<uint32_t, 8> LANE18_SATA_NO_ROOT_PORTS_0_TO_3 = {
    0x11111111, 0x00000011, 0x22000200, 0xFF000022, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
};

// The default layout with lanes 24-29 PCI Express: SATA ports 0 and 1 on lanes 22 and 23 only.
constexpr std::array<uint32_t, 8> LANES_22_23_SATA = {
    0x00111111, 0x00000000, 0x22000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
};

const PassCase PASS_CASES[] = {
    {"a board without entries (0x57) gets the generic entries on every port",
     0x57,
     vboard::DEFAULT_LANE_OWNERS,
     {{0, 5, 0x30, 0x28}, {1, 5, 0x30, 0x28}, {2, 5, 0x30, 0x28}, {3, 5, 0x30, 0x28}},
     {{0, 8}, {7, 8}, {8, 9}, {11, 9}, {12, std::nullopt}, {16, 9}, {19, 9}}},
    {"board 0x42: its entries alone, none of the generic ones on ports they leave out",
     0x42,
     vboard::DEFAULT_LANE_OWNERS,
     {{0, {}, {}, {}}, {2, 8, {}, {}}, {3, {}, {}, {}}},
     {{0, std::nullopt}, {8, 14}, {9, 14}, {10, 13}, {11, 13}, {16, std::nullopt}}},
    {"board 0x40 with only SATA entries matching still suppresses every root port's generic ones",
     0x40,
     LANE18_SATA_NO_ROOT_PORTS_0_TO_3,
     {{0, 6, 0x34, 0x2C}, {1, {}, {}, {}}},
     {{4, std::nullopt}, {8, std::nullopt}, {16, std::nullopt}}},
    {"board 0x46 with only root-port entries matching suppresses the SATA ports' generic ones",
     0x46,
     LANES_22_23_SATA,
     {{0, {}, {}, {}}, {1, {}, {}, {}}},
     {{3, std::nullopt}, {4, 9}, {7, 9}, {8, std::nullopt}, {12, std::nullopt}}},
    {"board 0x58, whose entries name none of its lanes, gets the generic entries",
     0x58,
     vboard::DEFAULT_LANE_OWNERS,
     {{0, 5, 0x30, 0x28}, {3, 5, 0x30, 0x28}},
     {{0, 8}, {8, 9}, {16, 9}}},
    {"SATA port 0 on its preferred lane 18 takes lane 18's values",
     0x57,
     {0x00111111, 0x00000000, 0x22000200, 0xFF000022, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
      0xFFFFFFFF},
     {{0, 4, 0x30, 0x28}, {1, 5, 0x30, 0x28}},
     {{8, std::nullopt}, {9, 9}}},
    {"board 0x48: a boost write of four bits and single amplitudes",
     0x48,
     vboard::DEFAULT_LANE_OWNERS,
     {{2, {}, {}, 0x2A}, {3, 10, 0x3C, {}}},
     // The gain rows after the peaking rows set bits 16-20 of nothing: peaking 13 stays.
     {{0, 13}, {1, 13}, {2, std::nullopt}}},
};

TEST(ApplyHsioLaneTuning, BoardEntriesTakePrecedenceOverGenericOnes) {
    for (const PassCase& c : PASS_CASES) {
        Scenario scenario = vboard::DefaultScenario();
        scenario.pch.laneOwners = c.owners;
        Tuned tuned(scenario);
        tuned.Apply(c.boardId);
        for (const SataExpectation& e : c.sata) {
            EXPECT_EQ(tuned.SataWord0Of(e.port), SataWord0(e.boost, e.gen1))
                << c.what << ": SATA port " << int{e.port} << " word 0";
            EXPECT_EQ(tuned.SataWord1Of(e.port), SataWord1(e.gen2))
                << c.what << ": SATA port " << int{e.port} << " word 1";
        }
        for (const PcieExpectation& e : c.pcie) {
            EXPECT_EQ(tuned.PcieWord0Of(e.port), PcieWord0(e.peaking))
                << c.what << ": root port " << int{e.port};
        }
    }
}

struct LinkCase {
    uint8_t laneConfig;              // bits 15-14 of register 0xFC of controller 0's ports
    std::array<uint32_t, 4> peaking; // root ports 0-3 on lanes 6-9
};

// Root ports 0-3 have HSIO keys 1, 2, 3, 4; the peaking by key on lanes 6-13 is 8, 10, 12, 14, 6.
const LinkCase LINK_CASES[] = {
    {0, {10, 12, 14, 6}},  // four x1: every port its own key
    {1, {10, 10, 14, 6}},  // x2 and two x1: port 1 joins port 0
    {2, {10, 10, 14, 14}}, // two x2: ports 2 and 3 take port 2's key
    {3, {10, 10, 10, 10}}, // one x4: all four take port 0's key
};

TEST(ApplyHsioLaneTuning, PortsOfOneWiderLinkShareTheKeyOfItsFirstPort) {
    for (const LinkCase& c : LINK_CASES) {
        Scenario scenario = vboard::DefaultScenario();
        scenario.pch.rootPortLaneConfig[0] = c.laneConfig;
        Tuned tuned(scenario);
        const uint8_t keys[] = {1, 2, 3, 4};
        std::copy(std::begin(keys), std::end(keys), tuned.settings.RootPortHsioKey);
        tuned.Apply(0x57);
        for (uint32_t port = 0; port < 4; ++port) {
            EXPECT_EQ(tuned.PcieWord0Of(port), PcieWord0(c.peaking[port]))
                << "lane configuration " << int{c.laneConfig} << ", root port " << port;
        }
        EXPECT_EQ(tuned.PcieWord0Of(4), PcieWord0(8)) << "the next controller keeps key 0";
    }
}

TEST(ApplyHsioLaneTuning, ReadsTheLaneConfigurationOfEachControllersFirstPortWhereItSits) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.pch.rootPortConfig[2] = 0x0123; // port 8 answers at 29.3
    Tuned tuned(scenario);
    const uint64_t start = tuned.powered.AccessCount();
    tuned.Apply(0x57);
    std::vector<uint32_t> laneConfigReads;
    for (const vboard::TraceRecord& access : tuned.powered.AccessesFrom(start)) {
        if ((access.address & 0xFFF) == 0xFC && access.address < 0xF0000000) {
            laneConfigReads.push_back(access.address);
        }
    }
    EXPECT_EQ(laneConfigReads,
              (std::vector<uint32_t>{0xE00E00FC, 0xE00E40FC, 0xE00EB0FC, 0xE00EC0FC, 0xE00D80FC}));
}

TEST(ApplyHsioLaneTuning, SataKeysSelectTheirOwnEntries) {
    Tuned tuned;
    tuned.settings.SataHsioKey[2] = 4; // cabled
    tuned.settings.SataHsioKey[3] = 1;
    tuned.Apply(0x57);
    EXPECT_EQ(tuned.SataWord0Of(2), SataWord0(4, 0x3F));
    EXPECT_EQ(tuned.SataWord1Of(2), SataWord1(0x38));
    EXPECT_EQ(tuned.SataWord0Of(3), SataWord0(7, 0x34));
    EXPECT_EQ(tuned.SataWord1Of(3), SataWord1(0x2C));
    EXPECT_EQ(tuned.SataWord0Of(0), SataWord0(5, 0x30)) << "key 0 on the other ports";
}

// Bytes of the record outside the tuning words that the passes write.
bool IsTuningWord(size_t offset) {
    const size_t sata = offsetof(PchPolicy, SataLaneTuning);
    const size_t pcie = offsetof(PchPolicy, PcieLaneTuning);
    if (offset >= sata && offset < sata + sizeof(PchPolicy::SataLaneTuning)) {
        return (offset - sata) % sizeof(PchSataLaneTuning) < 8;
    }
    if (offset >= pcie && offset < pcie + sizeof(PchPolicy::PcieLaneTuning)) {
        return (offset - pcie) % sizeof(PchPcieLaneTuning) < 4;
    }
    return false;
}

TEST(ApplyHsioLaneTuning, TouchesOnlyTheTuningFieldsAndKeepsTheirOtherBits) {
    Tuned tuned;
    std::memset(tuned.policy.get(), 0x5A, sizeof(PchPolicy));
    tuned.Apply(0x57);
    const auto* bytes = reinterpret_cast<const uint8_t*>(tuned.policy.get());
    for (size_t offset = 0; offset < sizeof(PchPolicy); ++offset) {
        if (!IsTuningWord(offset)) {
            ASSERT_EQ(bytes[offset], 0x5A) << "offset 0x" << std::hex << offset;
        }
    }
    constexpr uint32_t PATTERN = 0x5A5A5A5A;
    // SATA port 0 on lane 22: boost 5, gen-1 0x30, gen-2 0x28; bits 0-13 and 28-31 and word 1's
    // bits 7-31 keep the pattern.
    EXPECT_EQ(tuned.SataWord0Of(0), (PATTERN & ~0x0FFFC000u) | SataWord0(5, 0x30));
    EXPECT_EQ(tuned.SataWord1Of(0), (PATTERN & ~0x7Fu) | SataWord1(0x28));
    EXPECT_EQ(tuned.PcieWord0Of(0), (PATTERN & ~0x7Fu) | PcieWord0(8));
    EXPECT_EQ(tuned.PcieWord0Of(12), PATTERN) << "root port 12's lane 22 is SATA";
}

struct NoTableCase {
    const char* what;
    uint16_t deviceId;
    uint8_t revisionId;
    bool tuned;
};

const NoTableCase STEPPING_CASES[] = {
    {"series 1, revision 0x31", 0xA143, 0x31, true},
    {"series 1, revision 0x30", 0xA143, 0x30, true},
    {"series 1, revision 0x20", 0xA143, 0x20, false},
    {"series 1, revision 0x10", 0xA143, 0x10, false},
    {"series 2, revision 0x21", 0x9D48, 0x21, false},
    {"series 2, revision 0x31", 0x9D48, 0x31, false},
    {"another PCH", 0x1234, 0x31, false},
};

TEST(ApplyHsioLaneTuning, OnlyTheSeries1PchAtRevisions30And31HasATable) {
    for (const NoTableCase& c : STEPPING_CASES) {
        Scenario scenario = vboard::DefaultScenario();
        scenario.lpcDeviceId = c.deviceId;
        scenario.lpcRevisionId = c.revisionId;
        scenario.pch.laneOwners.fill(0x22222222); // every lane SATA: every series finds lanes
        Tuned tuned(scenario);
        std::fill(std::begin(tuned.settings.SataHsioKey), std::end(tuned.settings.SataHsioKey), 0);
        tuned.Apply(0x42);
        const auto* bytes = reinterpret_cast<const uint8_t*>(tuned.policy.get());
        const bool anyWritten =
            std::any_of(bytes, bytes + sizeof(PchPolicy), [](uint8_t b) { return b != 0; });
        EXPECT_EQ(anyWritten, c.tuned) << c.what;
    }
}

} // namespace
