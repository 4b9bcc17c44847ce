#include "bus/WaitWatch.h"

#include <algorithm>

namespace vboard {

namespace {

static_assert(MAX_WAIT_PATTERN == 8, "the prints of the last steps are the bytes of two words");

// Bit k set where byte k of `word` is zero.
uint32_t ZeroBytes(uint32_t word) {
    constexpr uint32_t LOWS = 0x7F7F7F7Fu;
    const uint32_t tops = ~(((word & LOWS) + LOWS) | word | LOWS);
    // Bits 0, 8, 16 and 24 land on 21, 22, 23 and 24, each from one term of the product.
    return ((tops >> 7) * 0x00204081u) >> 21 & 0xF;
}

uint64_t CeilDiv(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

// The shortest pattern that the last step, a read with `print`, ended twice in a row starts a
// run: the last p steps equal the p before them.
void WaitWatch::StartRunIfRepeating(uint8_t print, uint64_t endNs) {
    // Bit p - 1 set where the step p before the read has its print.
    const uint32_t broadcast = print * 0x01010101u;
    uint32_t candidates =
        (ZeroBytes(lowPrints_ ^ broadcast) | ZeroBytes(highPrints_ ^ broadcast) << 4) >> 1;
    unsigned period = 0;
    for (; candidates != 0 && period == 0; candidates &= candidates - 1) {
        const unsigned length = static_cast<unsigned>(__builtin_ctz(candidates)) + 1;
        bool twice = true;
        for (unsigned distance = 0; twice && distance < length; ++distance) {
            twice = Same(distance, distance + length);
        }
        period = twice ? length : 0;
    }
    if (period == 0 && Same(0, MAX_WAIT_PATTERN)) {
        period = MAX_WAIT_PATTERN; // the step 8 before has no print here: checked in full
        for (unsigned distance = 1; period != 0 && distance < MAX_WAIT_PATTERN; ++distance) {
            period = Same(distance, distance + MAX_WAIT_PATTERN) ? period : 0;
        }
    }
    if (period == 0) {
        return;
    }
    period_ = period;
    // The history bounds how far back a repeating pattern is seen.
    runSteps_ = std::min(Streak(period) + period, HISTORY);
    runStartNs_ = starts_[Slot(static_cast<unsigned>(runSteps_ - 1))];
    runEndNs_ = endNs;
    runCaller_ = lastReadCaller_;
}

// `breaking` is not in the history yet: the step p before it is at distance p - 1.
void WaitWatch::EndRun(const Step& breaking, bool read, uint64_t endNs, uint32_t caller) {
    WaitOutcome outcome = WaitOutcome::RanOut;
    if (read && breaking.access == accesses_[Slot(period_ - 1)]) {
        outcome = WaitOutcome::Done;
        ++runSteps_;
        runEndNs_ = endNs;
        runCaller_ = caller;
    }
    if (CeilDiv(runSteps_, period_) >= MIN_WAIT_ATTEMPTS) {
        waits_.push_back(Current(outcome));
    }
    period_ = 0;
}

// How many steps in a row, up to the last, equal the step `period` before them, as far as the
// history shows.
unsigned WaitWatch::Streak(unsigned period) const {
    unsigned streak = 0;
    while (streak + period < HISTORY && Same(streak, streak + period)) {
        ++streak;
    }
    return streak;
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
