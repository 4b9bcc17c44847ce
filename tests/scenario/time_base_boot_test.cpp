// Whole boots with a TSC-frequency HOB that an earlier module built: a plausible frequency is
// used as it is, an implausible one is passed over for a calibration, and either way the TCO
// timer's two periods of 0.6 s are waited out in full and the earlier HOB stays the only one.
#include "ScenarioBoot.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::Scenario;
using vboard::TraceRecord;

constexpr uint16_t TCO1_STATUS = 0x404;

struct EarlierHobCase {
    std::string name;
    uint64_t hz;
    bool calibrates;
};

const EarlierHobCase EARLIER_HOBS[] = {
    {"TheBoardsOwnRate", 2'400'000'000, false},
    {"Zero", 0, true},
    {"OneMegahertz", 1'000'000, true},
    // Times 10,000 µs it wraps past 64 bits to 4,000: every 10 ms poll would take no time (while
    // a 1 µs stall would take 13 minutes).
    {"ProductPast64Bits", 0x199999999999999A, true},
};

class EarlierFrequencyHob : public testing::TestWithParam<std::tuple<std::string, EarlierHobCase>> {
};

INSTANTIATE_TEST_SUITE_P(Backends, EarlierFrequencyHob,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::ValuesIn(EARLIER_HOBS)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(EarlierFrequencyHob, TheTcoTimerIsWaitedOutInFull) {
    const auto& [backend, c] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    scenario.tscHz = 2'400'000'000;
    scenario.pch.tcoSmiStatus = true;
    std::vector<uint8_t> data(sizeof(c.hz));
    std::memcpy(data.data(), &c.hz, sizeof(c.hz));
    scenario.hobs.push_back({TSC_FREQUENCY_HOB_GUID, data});
    const ScenarioBoot boot = BootScenario(backend, scenario);

    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    // Two periods of 0.6 s, polled every 10 ms (each poll a millisecond longer when it calibrates).
    EXPECT_GE(boot.record.virtualTimeNs, 1'200'000'000u);
    EXPECT_LT(boot.record.virtualTimeNs, 1'300'000'000u);
    size_t acknowledged = 0;
    size_t timerReads = 0;
    for (const TraceRecord& r : boot.trace) {
        acknowledged +=
            r.kind == AccessKind::Io && r.dir == AccessDir::Write && r.address == TCO1_STATUS;
        timerReads += r.kind == AccessKind::Io && r.address == 0x1808;
    }
    EXPECT_EQ(acknowledged, 1u) << "the time-out was seen and acknowledged";
    EXPECT_EQ(timerReads > 0, c.calibrates);

    std::vector<std::vector<uint8_t>> frequencyHobs;
    for (const vboard::HobRecord& hob : boot.record.hobs) {
        if (hob.guid && std::memcmp(&*hob.guid, &TSC_FREQUENCY_HOB_GUID, sizeof(Guid)) == 0) {
            frequencyHobs.push_back(hob.data);
        }
    }
    EXPECT_EQ(frequencyHobs, std::vector<std::vector<uint8_t>>{data});
}

} // namespace
