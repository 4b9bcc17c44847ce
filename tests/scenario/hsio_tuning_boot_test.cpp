// Whole boots on both backends: the HSIO tuning words of the PCH policy as installed, for a board
// the tuning table has no entries for (every port takes the entries for every board) and for
// board 0x42, whose own entries alone are applied. The words sit at 0xD6C + 44p (SATA port p,
// two words) and 0xEEC + 64r (root port r, one word) of the 5160-byte record.
#include "ScenarioBoot.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using vboard::Scenario;

constexpr uint32_t SATA_TUNING = 0xD6C;
constexpr uint32_t SATA_TUNING_BLOCK = 44;
constexpr uint32_t PCIE_TUNING = 0xEEC;
constexpr uint32_t PCIE_TUNING_BLOCK = 64;

// Valid bits 14, 21 and word 1 bit 0 with the 6-bit values above them.
constexpr uint32_t SataWord0(uint32_t boost, uint32_t gen1) {
    return (boost != 0 ? (1u << 14) | (boost << 15) : 0) |
           (gen1 != 0 ? (1u << 21) | (gen1 << 22) : 0);
}
constexpr uint32_t ValidWith(uint32_t value) {
    return value != 0 ? 1u | (value << 1) : 0;
}

struct TuningCase {
    const char* name;
    bool fruPresent; // without the FRU EEPROM the board is the default board, 0x42
    std::array<std::array<uint32_t, 2>, 8> sata;
    std::array<uint32_t, 20> pcie;
};

// The default lanes: root ports 0-11 and 16-19 on PCI Express lanes, SATA ports 0-3 on lanes
// 22-25. Values from the tuning table's documentation (key 0 everywhere).
constexpr std::array<uint32_t, 2> GENERIC_SATA = {SataWord0(5, 0x30), ValidWith(0x28)};
constexpr uint32_t P8 = ValidWith(8);
constexpr uint32_t P9 = ValidWith(9);

const TuningCase CASES[] = {
    {"board_without_entries",
     true,
     {{GENERIC_SATA, GENERIC_SATA, GENERIC_SATA, GENERIC_SATA}},
     {P8, P8, P8, P8, P8, P8, P8, P8, P9, P9, P9, P9, 0, 0, 0, 0, P9, P9, P9, P9}},
    {"board_0x42",
     false,
     {{{0, 0}, {0, 0}, {SataWord0(8, 0), 0}}},
     {0, 0, 0, 0, 0, 0, 0, 0, ValidWith(14), ValidWith(14), ValidWith(13), ValidWith(13)}},
};

class HsioTuningBoot : public testing::TestWithParam<std::tuple<std::string, TuningCase>> {};

INSTANTIATE_TEST_SUITE_P(Boards, HsioTuningBoot,
                         testing::Combine(testing::ValuesIn(BACKENDS), testing::ValuesIn(CASES)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

uint32_t WordAt(const std::vector<uint8_t>& record, uint32_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, record.data() + offset, sizeof(word));
    return word;
}

TEST_P(HsioTuningBoot, InstalledPchPolicyCarriesTheTuningWords) {
    const auto& [backend, c] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    scenario.fru.present = c.fruPresent;
    const ScenarioBoot boot = BootScenario(backend, scenario);
    const vboard::PpiDataRecord* pch = nullptr;
    for (const vboard::PpiDataRecord& record : boot.record.ppiData) {
        if (std::memcmp(&record.guid, &PCH_POLICY_PPI_GUID, sizeof(Guid)) == 0) {
            pch = &record;
        }
    }
    ASSERT_NE(pch, nullptr) << "no PCH policy installed";
    ASSERT_EQ(pch->data.size(), 5160u);
    for (uint32_t port = 0; port < 8; ++port) {
        const uint32_t block = SATA_TUNING + SATA_TUNING_BLOCK * port;
        EXPECT_EQ(WordAt(pch->data, block), c.sata[port][0]) << "SATA port " << port;
        EXPECT_EQ(WordAt(pch->data, block + 4), c.sata[port][1]) << "SATA port " << port;
    }
    for (uint32_t port = 0; port < 20; ++port) {
        EXPECT_EQ(WordAt(pch->data, PCIE_TUNING + PCIE_TUNING_BLOCK * port), c.pcie[port])
            << "root port " << port;
    }
}

} // namespace
