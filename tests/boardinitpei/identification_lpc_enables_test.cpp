// The main sequence around board identification: the LPC I/O enables are widened by bit 11 for
// the FRU read and get their value back only when a product name matched.
#include "PoweredBoard.h"
#include "devices/BoardModels.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

constexpr uint32_t LPC_IO_DECODE = 0xE00F8080;
constexpr uint32_t LPC_IO_ENABLES = 0xE00F8082;
constexpr uint16_t ENABLES_WITHOUT_BIT_11 = 0x370F;

struct EnablesCase {
    const char* product;
    std::vector<uint64_t> writes; // to the I/O enables before console selection
};

class IdentificationLpcEnables : public testing::TestWithParam<EnablesCase> {};

INSTANTIATE_TEST_SUITE_P(
    Boards, IdentificationLpcEnables,
    testing::Values(EnablesCase{"mini Pellun ULT", {0x3F0F, ENABLES_WITHOUT_BIT_11}},
                    EnablesCase{"Pellun UL", {0x3F0F}}),
    [](const auto& info) { return info.index == 0 ? "Recognised" : "Unrecognised"; });

TEST_P(IdentificationLpcEnables, Bit11StaysOnlyForAnUnrecognisedBoard) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.fru.product = GetParam().product;
    PoweredBoard powered(scenario);
    powered.session->CallEntryPoint();
    // What the entry point left, less the microcontroller decode.
    powered.board.models().lpc().Set(0x82, 16, ENABLES_WITHOUT_BIT_11);
    const uint64_t start = powered.AccessCount();
    powered.session->InstallVariablePpi();

    std::optional<uint64_t> saved;
    std::vector<uint64_t> writes;
    for (const TraceRecord& access : powered.AccessesFrom(start)) {
        if (access.kind != AccessKind::Mem) {
            continue;
        }
        if (access.address == LPC_IO_DECODE && access.width == 32) {
            break; // console selection begins
        }
        if (access.address == LPC_IO_ENABLES && access.width == 16) {
            if (access.dir == AccessDir::Read && !saved) {
                saved = access.value;
            } else if (access.dir == AccessDir::Write) {
                writes.push_back(access.value);
            }
        }
    }
    EXPECT_EQ(saved, ENABLES_WITHOUT_BIT_11);
    EXPECT_EQ(writes, GetParam().writes);
}

} // namespace
