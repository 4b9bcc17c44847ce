#include "bus/WaitWatch.h"

#include <algorithm>

namespace vboard {

namespace {

// A step's key: kind, direction and width in the low bytes, the address above. No access has
// the stall's kind.
constexpr uint64_t STALL_KIND = 0xFF;
constexpr uint64_t STALL_KEY = STALL_KIND;

uint64_t KeyOf(const TraceRecord& record) {
    return uint64_t{static_cast<uint8_t>(record.kind)} |
           uint64_t{static_cast<uint8_t>(record.dir)} << 8 | uint64_t{record.width} << 16 |
           uint64_t{record.address} << 32;
}

bool IsRead(uint64_t key) {
    return (key & 0xFF) != STALL_KIND &&
           static_cast<AccessDir>((key >> 8) & 0xFF) == AccessDir::Read;
}

uint64_t CeilDiv(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

void WaitWatch::Observe(const TraceRecord& record, uint64_t endNs, uint32_t caller) {
    const bool stall = record.kind == AccessKind::Tsc;
    if (stall && lastWasStall_) {
        // The stall goes on: it stays one step, in the run too when the run holds it.
        if (period_ != 0) {
            runEndNs_ = endNs;
        }
        return;
    }
    lastWasStall_ = stall;
    const Step step = stall ? Step{STALL_KEY, 0, record.timeNs, 0}
                            : Step{KeyOf(record), record.value, record.timeNs, caller};
    if (period_ != 0) {
        // The hot path of a wait: one comparison with the step a pattern before.
        if (step == Back(period_ - 1)) {
            Push(step);
            ++runSteps_;
            runEndNs_ = endNs;
            if (IsRead(step.key)) {
                runCaller_ = caller;
            }
            return;
        }
        EndRun(step, endNs);
        Push(step);
        RecountStreaks();
    } else {
        for (unsigned period = 1; period <= MAX_WAIT_PATTERN; ++period) {
            streaks_[period] =
                steps_ >= period && step == Back(period - 1) ? streaks_[period] + 1 : 0;
        }
        Push(step);
    }
    StartRunIfRepeating(endNs);
}

void WaitWatch::Push(const Step& step) {
    history_[steps_ % HISTORY] = step;
    ++steps_;
}

// A pattern that has come twice in a row starts a run; the shortest such pattern wins.
void WaitWatch::StartRunIfRepeating(uint64_t endNs) {
    for (unsigned period = 1; period <= MAX_WAIT_PATTERN; ++period) {
        if (streaks_[period] < period) {
            continue;
        }
        const Step* lastRead = nullptr;
        for (unsigned distance = 0; distance < period && lastRead == nullptr; ++distance) {
            if (IsRead(Back(distance).key)) {
                lastRead = &Back(distance);
            }
        }
        if (lastRead == nullptr) {
            continue; // writes and stalls alone wait for nothing
        }
        period_ = period;
        // The history bounds how far back a repeating pattern is seen.
        runSteps_ = std::min<uint64_t>({streaks_[period] + period, steps_, HISTORY});
        runStartNs_ = Back(static_cast<unsigned>(runSteps_ - 1)).startNs;
        runEndNs_ = endNs;
        runCaller_ = lastRead->caller;
        return;
    }
}

void WaitWatch::EndRun(const Step& breaking, uint64_t endNs) {
    const Step& expected = Back(period_ - 1);
    WaitOutcome outcome = WaitOutcome::RanOut;
    if (IsRead(breaking.key) && breaking.key == expected.key) {
        outcome = WaitOutcome::Done;
        ++runSteps_;
        runEndNs_ = endNs;
        runCaller_ = breaking.caller;
    }
    if (CeilDiv(runSteps_, period_) >= MIN_WAIT_ATTEMPTS) {
        waits_.push_back(Current(outcome));
    }
    period_ = 0;
}

// After a run the streaks are counted afresh from the history; a run of any length breaks every
// streak it held, so the history sees all that matters.
void WaitWatch::RecountStreaks() {
    const uint64_t known = std::min<uint64_t>(steps_, HISTORY);
    for (unsigned period = 1; period <= MAX_WAIT_PATTERN; ++period) {
        unsigned streak = 0;
        while (streak + period < known && Back(streak) == Back(streak + period)) {
            ++streak;
        }
        streaks_[period] = streak;
    }
}

ObservedWait WaitWatch::Current(WaitOutcome outcome) const {
    return {.caller = runCaller_,
            .attempts = CeilDiv(runSteps_, period_),
            .startNs = runStartNs_,
            .virtualNs = runEndNs_ - runStartNs_,
            .outcome = outcome};
}

std::vector<ObservedWait> WaitWatch::Waits() const {
    std::vector<ObservedWait> waits = waits_;
    if (period_ != 0 && CeilDiv(runSteps_, period_) >= MIN_WAIT_ATTEMPTS) {
        waits.push_back(Current(WaitOutcome::Unfinished));
    }
    return waits;
}

} // namespace vboard
