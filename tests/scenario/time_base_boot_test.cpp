// Whole boots of the time base. With a TSC-frequency HOB that an earlier module built, a
// plausible frequency is used as it is and an implausible one is passed over for a calibration
// kept in a HOB behind it; either way the TCO timer's two periods of 0.6 s are waited out in
// full. With a PM timer that stands still, the boot calibrates once, by the processor's ratio.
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
// The window's timer reads of a calibration that runs out.
constexpr uint64_t CALIBRATION_READ_LIMIT = 0x10000;
// A calibration by a counting timer reads it about a thousand times in its millisecond.
constexpr size_t ONE_CALIBRATION_MOST_READS = 2000;

std::vector<uint64_t> FrequencyHobs(const ScenarioBoot& boot) {
    std::vector<uint64_t> frequencies;
    for (const vboard::HobRecord& hob : boot.record.hobs) {
        if (hob.guid && std::memcmp(&*hob.guid, &TSC_FREQUENCY_HOB_GUID, sizeof(Guid)) == 0 &&
            hob.data.size() >= sizeof(uint64_t)) {
            uint64_t frequency = 0;
            std::memcpy(&frequency, hob.data.data(), sizeof(frequency));
            frequencies.push_back(frequency);
        }
    }
    return frequencies;
}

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

    const std::vector<uint64_t> frequencyHobs = FrequencyHobs(boot);
    ASSERT_EQ(frequencyHobs.size(), c.calibrates ? 2u : 1u);
    EXPECT_EQ(frequencyHobs[0], c.hz) << "the earlier HOB is left as it is";
    if (c.calibrates) {
        EXPECT_NEAR(static_cast<double>(frequencyHobs[1]), 2.4e9, 2.4e9 * 0.005);
        EXPECT_LT(timerReads, ONE_CALIBRATION_MOST_READS) << "one calibration in the boot";
    }
}

struct StuckTimerCase {
    std::string name;
    void (*fault)(Scenario&);
    const char* lengthyWait; // the wait besides the calibration's, or none
    uint64_t mostNs;         // the boot's virtual time at most
};

// A boot with the timer counting takes about 0.1 s of virtual time; a stuck SMBus controller
// adds a million-attempt wait of 14 s. Before each delay took its frequency from the HOB again,
// every delay calibrated anew: the stuck timer alone cost 1.2 s, and with the SMBus wait every
// 10 µs stall of it became 65 ms, some 65,000 s in all.
const StuckTimerCase STUCK_TIMER_CASES[] = {
    {"Alone", [](Scenario&) {}, nullptr, 300'000'000},
    {"WithAStuckSmbusController", [](Scenario& s) { s.smbusStuckBusy = true; }, "WaitHostIdle",
     14'500'000'000},
};

class StuckPmTimer : public testing::TestWithParam<std::tuple<std::string, StuckTimerCase>> {};

INSTANTIATE_TEST_SUITE_P(Backends, StuckPmTimer,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::ValuesIn(STUCK_TIMER_CASES)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(StuckPmTimer, TheBootCalibratesOnceByTheProcessorsRatio) {
    const auto& [backend, c] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    scenario.tscHz = 2'400'000'000;
    scenario.pch.pmTimerStuck = true;
    c.fault(scenario);
    const ScenarioBoot boot = BootScenario(backend, scenario);

    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    EXPECT_LT(boot.record.virtualTimeNs, c.mostNs);
    EXPECT_EQ(FrequencyHobs(boot), std::vector<uint64_t>{2'400'000'000});
    std::vector<std::string> waits;
    for (const vboard::WaitRecord& wait : boot.record.waits) {
        waits.push_back(wait.function);
        if (wait.function == "CalibrateTscFrequency") {
            EXPECT_EQ(wait.outcome, vboard::WaitOutcome::RanOut);
            EXPECT_EQ(wait.attempts, CALIBRATION_READ_LIMIT);
        }
    }
    std::vector<std::string> expected = {"CalibrateTscFrequency"};
    if (c.lengthyWait) {
        expected.emplace_back(c.lengthyWait);
    }
    EXPECT_EQ(waits, expected);
}

} // namespace
