// Whole boots with HOBs of the module's own names that an earlier module left too short for
// their records: a platform record or a TSC frequency with fewer bytes than the record holds. The
// bytes past such a HOB's data are the next HOB's header (here one whose length reads as board
// 0x58, or as a frequency of about 17 MHz), so the module takes the HOB for none: the hardware and
// the PCH policy see exactly the boot they see with a HOB of another name in its place (a
// platform record), or with a frequency HOB that holds an implausible 0 (each delay calibrates).
#include "ScenarioBoot.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vboard::Scenario;

// A GUID no module of this firmware uses.
constexpr Guid OTHER_GUID = {
    0x7D1A50C3, 0x2B64, 0x4F0E, {0x9C, 0x21, 0x5E, 0x88, 0x0A, 0x3B, 0xD4, 0x16}};

struct ShortHobCase {
    std::string name;
    Guid guid;
    size_t length;     // data bytes of the short HOB
    size_t nextLength; // data bytes of the HOB after it: HobLength = 24 + this
    // The HOB in its place in the boot the hardware must see.
    Guid usualGuid;
    size_t usualLength;
};

const ShortHobCase SHORT_HOBS[] = {
    {"EmptyPlatformRecord", PLATFORM_INFO_HOB_GUID, 0, 0x58 - 24, OTHER_GUID, 0},
    {"PlatformRecordOfEightBytes", PLATFORM_INFO_HOB_GUID, 8, 0x58 - 24, OTHER_GUID, 8},
    {"EmptyTscFrequency", TSC_FREQUENCY_HOB_GUID, 0, 0x108 - 24, TSC_FREQUENCY_HOB_GUID, 8},
};

class ShortEarlierHob : public testing::TestWithParam<std::tuple<std::string, ShortHobCase>> {};

INSTANTIATE_TEST_SUITE_P(Backends, ShortEarlierHob,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::ValuesIn(SHORT_HOBS)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

Scenario WithHobs(const Guid& first, size_t length, size_t nextLength) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.hobs.push_back({first, std::vector<uint8_t>(length, 0)});
    scenario.hobs.push_back({OTHER_GUID, std::vector<uint8_t>(nextLength, 0)});
    return scenario;
}

std::vector<uint8_t> PolicyRecord(const vboard::BootRecord& record, const Guid& guid) {
    for (const vboard::PpiDataRecord& ppi : record.ppiData) {
        if (std::memcmp(&ppi.guid, &guid, sizeof(Guid)) == 0) {
            return ppi.data;
        }
    }
    ADD_FAILURE() << "no such policy record";
    return {};
}

TEST_P(ShortEarlierHob, IsTakenForNoneAndTheHardwareSeesTheUsualBoot) {
    const auto& [backend, c] = GetParam();
    const ScenarioBoot usual =
        BootScenario(backend, WithHobs(c.usualGuid, c.usualLength, c.nextLength));
    const ScenarioBoot boot = BootScenario(backend, WithHobs(c.guid, c.length, c.nextLength));

    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    EXPECT_EQ(boot.record.accesses, usual.record.accesses);
    EXPECT_EQ(boot.digest, usual.digest) << "the same accesses with the same values";
    EXPECT_EQ(boot.record.virtualTimeNs, usual.record.virtualTimeNs);
    // The PCH policy's per-board settings come from the board the module identified.
    EXPECT_EQ(PolicyRecord(boot.record, PCH_POLICY_PPI_GUID),
              PolicyRecord(usual.record, PCH_POLICY_PPI_GUID));
    // The module's own record follows the short one, as in the usual boot.
    std::vector<std::vector<uint8_t>> records;
    for (const vboard::HobRecord& hob : boot.record.hobs) {
        if (hob.guid && std::memcmp(&*hob.guid, &PLATFORM_INFO_HOB_GUID, sizeof(Guid)) == 0) {
            records.push_back(hob.data);
        }
    }
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(std::vector<uint8_t>(records.back().begin(), records.back().begin() + 10),
              (std::vector<uint8_t>{0x01, 0x01, 0x57, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00}));
}

} // namespace
