// The TSC time base: calibration against the PM timer, the frequency HOB, and stalls.
#include "PoweredBoard.h"
#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/TscTimeBase.h"
#include "pi/Guids.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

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

// A timer that never counts measures nothing: the processor's own ratio gives the frequency,
// and the top of the plausible range when it reports none (delays run long, never short).
TEST(CalibrateTscFrequency, TakesTheProcessorsRatioFromATimerThatNeverCounts) {
    const struct {
        const char* name;
        std::optional<uint64_t> platformInfo; // none: the board's own for its rate
        uint64_t hz;
    } cases[] = {
        {"TheBoardsRatio", std::nullopt, 2'400'000'000},
        {"RatioOne", 0x0100, 100'000'000},
        {"NoRatio", 0x0000, TSC_FREQUENCY_MAX_HZ},
        {"OtherBitsOnly", 0xFFFF'FFFF'FFFF'00FF, TSC_FREQUENCY_MAX_HZ},
        {"RatioPastTheRange", 0xFF00, TSC_FREQUENCY_MAX_HZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vboard::Scenario scenario = WithTscHz(2'400'000'000);
        scenario.pch.pmTimerStuck = true;
        if (c.platformInfo) {
            scenario.cpu.msrs[MSR_PLATFORM_INFO] = *c.platformInfo;
        }
        PoweredBoard powered(scenario);
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(CalibrateTscFrequency(), c.hz);
        const auto accesses = powered.AccessesFrom(start);
        EXPECT_EQ(Only(accesses, AccessKind::Io, ACPI_PM_TIMER_PORT).size(),
                  1 + TSC_CALIBRATION_READ_LIMIT);
        const auto msrReads = Only(accesses, AccessKind::Msr, MSR_PLATFORM_INFO);
        ASSERT_EQ(msrReads.size(), 1u) << "read once, after the window ran out";
        EXPECT_GT(msrReads[0].seq, Only(accesses, AccessKind::Io, ACPI_PM_TIMER_PORT).back().seq);
    }
}

// A counter at either end of the range measures to within a timer read of its rate, which may
// lie just outside the range: the result is held within it, so that the HOB built from it is
// trusted by every later delay.
TEST(CalibrateTscFrequency, HoldsTheMeasurementWithinThePlausibleRange) {
    for (const uint64_t hz : {TSC_FREQUENCY_MIN_HZ, TSC_FREQUENCY_MAX_HZ}) {
        SCOPED_TRACE(hz);
        PoweredBoard powered(WithTscHz(hz));
        const uint64_t measured = CalibrateTscFrequency();
        EXPECT_GE(measured, TSC_FREQUENCY_MIN_HZ);
        EXPECT_LE(measured, TSC_FREQUENCY_MAX_HZ);
        EXPECT_GT(measured, hz * 995 / 1000);
        EXPECT_LT(measured, hz * 1005 / 1000);
    }
}

// A counter slower or faster than any the module trusts measures outside the range, and the
// calibration gives the range's nearer end.
TEST(CalibrateTscFrequency, ACounterOutsideTheRangeGivesItsNearerEnd) {
    const struct {
        const char* name;
        uint64_t hz;
        uint64_t calibrated;
    } cases[] = {
        {"ATenthOfTheLowestRate", TSC_FREQUENCY_MIN_HZ / 10, TSC_FREQUENCY_MIN_HZ},
        {"TwiceTheHighestRate", TSC_FREQUENCY_MAX_HZ * 2, TSC_FREQUENCY_MAX_HZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoweredBoard powered(WithTscHz(c.hz));
        EXPECT_EQ(CalibrateTscFrequency(), c.calibrated);
    }
}

// Every calibration leaves a frequency the next call trusts, also one that the timer did not
// measure: a boot calibrates once.
TEST(GetTscFrequency, CalibratesOnceAndKeepsTheResultInTheHob) {
    const struct {
        const char* name;
        uint64_t hz;
        bool pmTimerStuck;
    } cases[] = {
        {"AboveFourGigahertz", 5'000'000'000, false}, // above 2^32 Hz: carried in full
        {"TheLowestRate", TSC_FREQUENCY_MIN_HZ, false},
        {"TheHighestRate", TSC_FREQUENCY_MAX_HZ, false},
        {"ATimerThatNeverCounts", 2'400'000'000, true},
        {"NoTimerAndNoRatio", 50'000'000, true}, // below the reference clock: the ratio is 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vboard::Scenario scenario = WithTscHz(c.hz);
        scenario.pch.pmTimerStuck = c.pmTimerStuck;
        PoweredBoard powered(scenario);
        const uint64_t first = GetTscFrequency();
        EXPECT_EQ(FrequencyHobValue(), first);
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(GetTscFrequency(), first);
        EXPECT_TRUE(powered.AccessesFrom(start).empty());
    }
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

// An earlier module's frequency HOB with no data, followed by a HOB whose header reads as a
// frequency in the plausible range (type 4 and length 0x108: 0x01080004, about 17 MHz): the
// frequency comes from a calibration, not from the bytes past the empty HOB.
TEST(StallMicroseconds, CalibratesOverAFrequencyHobWithNoData) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.hobs.push_back({TSC_FREQUENCY_HOB_GUID, {}});
    scenario.hobs.push_back({PLATFORM_INFO_HOB_GUID, std::vector<uint8_t>(0xF0, 0)});
    PoweredBoard powered(scenario);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(StallMicroseconds(10), 10u);
    EXPECT_FALSE(Only(powered.AccessesFrom(start), AccessKind::Io, 0x1808).empty());
    const auto tscReads = Only(powered.AccessesFrom(start), AccessKind::Tsc);
    ASSERT_GE(tscReads.size(), 2u);
    EXPECT_GT(tscReads.back().value - tscReads[tscReads.size() - 2].value, 0u);
    EXPECT_GT(tscReads.back().value - tscReads.front().value, 24'000u)
        << "10 us at the board's 2.4 GHz, the calibration included";
}

size_t FrequencyHobCount() {
    size_t count = 0;
    for (const HobHeader* hob = GetFirstGuidHob(&TSC_FREQUENCY_HOB_GUID); hob != nullptr;
         hob = FindGuidHob(&TSC_FREQUENCY_HOB_GUID,
                           reinterpret_cast<const uint8_t*>(hob) + hob->HobLength)) {
        ++count;
    }
    return count;
}

constexpr uint64_t SCENARIO_TSC_HZ = 2'400'000'000;
// Wraps to 4 when multiplied by 10: a 10 µs stall on it would not wait at all.
constexpr uint64_t WRAPPING_HZ = 0x199999999999999A;

struct FrequencyHobCase {
    const char* name;
    std::optional<uint64_t> hobHz; // none: no HOB before the module
    bool trusted;
};

const FrequencyHobCase FREQUENCY_HOB_CASES[] = {
    {"NoHob", std::nullopt, false},
    {"Zero", 0, false},
    {"JustBelowTheRange", TSC_FREQUENCY_MIN_HZ - 1, false},
    {"LowestInTheRange", TSC_FREQUENCY_MIN_HZ, true},
    {"TwoGigahertz", 2'000'000'000, true},
    {"HighestInTheRange", TSC_FREQUENCY_MAX_HZ, true},
    {"JustAboveTheRange", TSC_FREQUENCY_MAX_HZ + 1, false},
    {"TenTerahertz", 10'000'000'000'000, false},
    {"ProductPast64Bits", WRAPPING_HZ, false},
};

// A 10 µs stall waits by the HOB's frequency when it is plausible, and by a calibration of the
// scenario's otherwise. A calibration is kept in a HOB of its own behind the earlier one, so the
// next stall calibrates no more.
TEST(StallMicroseconds, TrustsOnlyAFrequencyHobInThePlausibleRange) {
    constexpr uint32_t stallUs = 10;
    for (const FrequencyHobCase& c : FREQUENCY_HOB_CASES) {
        SCOPED_TRACE(c.name);
        vboard::Scenario scenario = WithTscHz(SCENARIO_TSC_HZ);
        if (c.hobHz) {
            std::vector<uint8_t> data(8);
            std::memcpy(data.data(), &*c.hobHz, 8);
            scenario.hobs.push_back({TSC_FREQUENCY_HOB_GUID, data});
        }
        PoweredBoard powered(scenario);
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(StallMicroseconds(stallUs), stallUs);
        const auto accesses = powered.AccessesFrom(start);

        const auto timerRead = std::find_if(accesses.rbegin(), accesses.rend(), [](auto& r) {
            return r.kind == AccessKind::Io && r.address == ACPI_PM_TIMER_PORT;
        });
        const bool calibrated = timerRead != accesses.rend();
        EXPECT_EQ(calibrated, !c.trusted);
        // The wait's TSC reads: after the calibration's last timer read and its closing TSC read.
        auto waitReads = Only({timerRead.base(), accesses.end()}, AccessKind::Tsc);
        if (calibrated && !waitReads.empty()) {
            waitReads.erase(waitReads.begin());
        }
        ASSERT_GE(waitReads.size(), 2u);
        const uint64_t hz = c.trusted ? *c.hobHz : SCENARIO_TSC_HZ;
        // A calibration is right to within the cost of one timer read.
        const uint64_t least = hz * stallUs / 1'000'000 * (c.trusted ? 1000 : 995) / 1000;
        const uint64_t most = hz * stallUs / 1'000'000 * (c.trusted ? 1000 : 1005) / 1000;
        EXPECT_GT(waitReads.back().value - waitReads.front().value, least);
        EXPECT_LE(waitReads[waitReads.size() - 2].value - waitReads.front().value, most);
        EXPECT_EQ(FrequencyHobCount(), c.hobHz && !c.trusted ? 2u : 1u);
        if (c.hobHz) {
            EXPECT_EQ(FrequencyHobValue(), *c.hobHz) << "the earlier HOB is left as it is";
        }
        const uint64_t next = powered.AccessCount();
        StallMicroseconds(stallUs);
        EXPECT_TRUE(Only(powered.AccessesFrom(next), AccessKind::Io, ACPI_PM_TIMER_PORT).empty())
            << "the second stall calibrated again";
    }
}

TEST(TscTicksForMicroseconds, HoldsAProductPast64BitsAtTheLargest) {
    constexpr uint64_t largest = ~0ull / 1'000'000;
    const struct {
        uint64_t hz;
        uint32_t us;
        uint64_t ticks;
    } cases[] = {
        {2'400'000'000, 10, 24'000},
        {5'000'000'000, 1'000'000, 5'000'000'000}, // above 2^32 Hz: carried in full
        {1'000'000'001, 1, 1'000},                 // the remainder is dropped
        {WRAPPING_HZ, 0, 0},
        {WRAPPING_HZ, 10, largest},
        {~0ull, 1, largest},
        {TSC_FREQUENCY_MAX_HZ, 0xFFFFFFFF, largest},
        {TSC_FREQUENCY_MAX_HZ, 900'000'000, 18'000'000'000'000}, // 15 minutes still fit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TscTicksForMicroseconds(c.hz, c.us), c.ticks) << c.hz << " Hz, " << c.us << " us";
    }
}

} // namespace
