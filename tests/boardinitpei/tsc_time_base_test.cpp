// The TSC time base: calibration against the PM timer, the frequency HOB, and stalls.
#include "PoweredBoard.h"
#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/TscTimeBase.h"
#include "pi/Guids.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using vboard::AccessKind;
using vboard::TraceRecord;

std::vector<TraceRecord> Only(const std::vector<TraceRecord>& records, AccessKind kind,
                              uint32_t address = 0) {
    std::vector<TraceRecord> selected;
    for (const TraceRecord& record : records) {
        if (record.kind == kind && (kind == AccessKind::Tsc || record.address == address)) {
            selected.push_back(record);
        }
    }
    return selected;
}

uint64_t FrequencyHobValue() {
    const HobHeader* hob = GetFirstGuidHob(&TSC_FREQUENCY_HOB_GUID);
    EXPECT_NE(hob, nullptr);
    uint64_t value = 0;
    if (hob != nullptr) {
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(hob) + sizeof(HobGuidType), 8);
    }
    return value;
}

vboard::Scenario WithTscHz(uint64_t hz) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.tscHz = hz;
    return scenario;
}

// The window ends at the first PM timer read more than 0xDFB ticks past the start read.
void ExpectWindowOfOneMillisecond(const std::vector<TraceRecord>& timerReads) {
    ASSERT_GE(timerReads.size(), 3u);
    const uint32_t start = static_cast<uint32_t>(timerReads.front().value);
    const auto ticksAfterStart = [start](const TraceRecord& read) {
        return (static_cast<uint32_t>(read.value) - start) & 0xFFFFFF;
    };
    EXPECT_GT(ticksAfterStart(timerReads.back()), TSC_CALIBRATION_TICKS);
    EXPECT_LE(ticksAfterStart(timerReads[timerReads.size() - 2]), TSC_CALIBRATION_TICKS);
}

TEST(CalibrateTscFrequency, MeasuresTheScenarioFrequencyOverOneMillisecond) {
    PoweredBoard powered(WithTscHz(2'400'000'000));
    const uint64_t start = powered.AccessCount();
    const uint64_t measured = CalibrateTscFrequency();
    // 0xDFB ticks are a millisecond to within the cost of one timer read.
    EXPECT_GT(measured, 2'400'000'000ull * 995 / 1000);
    EXPECT_LT(measured, 2'400'000'000ull * 1005 / 1000);
    ExpectWindowOfOneMillisecond(Only(powered.AccessesFrom(start), AccessKind::Io, 0x1808));
}

TEST(CalibrateTscFrequency, TimerWrapDuringTheWindow) {
    PoweredBoard powered;
    // Move the 24-bit PM timer to 100 ticks below its wrap.
    const uint64_t ticksToWrap = (1u << 24) - 100;
    powered.board.clock().Advance(ticksToWrap * 1'000'000'000ull / ACPI_PM_TIMER_HZ);
    const uint64_t start = powered.AccessCount();
    CalibrateTscFrequency();
    const auto timerReads = Only(powered.AccessesFrom(start), AccessKind::Io, 0x1808);
    EXPECT_GT(timerReads.front().value & 0xFFFFFF, 0xFFFFFFu - TSC_CALIBRATION_TICKS);
    EXPECT_LT(timerReads.back().value & 0xFFFFFF, TSC_CALIBRATION_TICKS);
    ExpectWindowOfOneMillisecond(timerReads);
}

TEST(CalibrateTscFrequency, GivesUpOnATimerThatNeverCounts) {
    PoweredBoard powered;
    // With the PMC's ACPI decode turned off nothing answers at the timer port: it reads all ones.
    MmioWrite8(PciExpressAddress(31, 2) + 0x44, 0x00);
    const uint64_t start = powered.AccessCount();
    const uint64_t measured = CalibrateTscFrequency();
    const auto timerReads = Only(powered.AccessesFrom(start), AccessKind::Io, 0x1808);
    EXPECT_EQ(timerReads.size(), 1 + TSC_CALIBRATION_READ_LIMIT);
    // Too high rather than too low: delays built on it run long.
    EXPECT_GT(measured, powered.board.scenario().tscHz);
}

TEST(GetTscFrequency, CalibratesOnceAndKeepsTheResultInTheHob) {
    PoweredBoard powered(WithTscHz(5'000'000'000)); // above 2^32 Hz: carried in full
    const uint64_t first = GetTscFrequency();
    EXPECT_GT(first, 0xFFFFFFFFull);
    EXPECT_EQ(FrequencyHobValue(), first);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(GetTscFrequency(), first);
    EXPECT_TRUE(powered.AccessesFrom(start).empty());
}

TEST(StallMicroseconds, ZeroStillWaitsForTheCounterToMove) {
    PoweredBoard powered;
    GetTscFrequency();
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(StallMicroseconds(0), 0u);
    const auto tscReads = Only(powered.AccessesFrom(start), AccessKind::Tsc);
    ASSERT_GE(tscReads.size(), 2u);
    EXPECT_GT(tscReads.back().value, tscReads.front().value);
}

TEST(StallMicroseconds, UsesAnExistingFrequencyHobWithoutTouchingTheTimer) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    const uint64_t twoGigahertz = 2'000'000'000;
    std::vector<uint8_t> data(8);
    std::memcpy(data.data(), &twoGigahertz, 8);
    scenario.hobs.push_back({TSC_FREQUENCY_HOB_GUID, data});
    PoweredBoard powered(scenario);

    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(StallMicroseconds(10), 10u);
    const auto accesses = powered.AccessesFrom(start);
    EXPECT_TRUE(Only(accesses, AccessKind::Io, 0x1808).empty());
    const auto tscReads = Only(accesses, AccessKind::Tsc);
    ASSERT_GE(tscReads.size(), 2u);
    EXPECT_GT(tscReads.back().value - tscReads.front().value, 20'000u);
    // Every read but the last was still within the deadline.
    EXPECT_LE(tscReads[tscReads.size() - 2].value - tscReads.front().value, 20'000u);
}

} // namespace
