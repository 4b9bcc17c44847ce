/*
 * Models a countdown timer without any ticking: each port access, and Registers(), first calls
 * Advance, which turns the virtual time passed into status bits. The timer's state lies in
 * deadlineNs_ while it runs and in remainingNs_ while it is halted, and IoWrite converts one into
 * the other.
 */
#include "devices/TcoIo.h"

#include <algorithm>

namespace vboard {

namespace {

constexpr uint16_t TIMER_COUNT_MASK = 0x03FF;
constexpr uint16_t TIMER_COUNT_POWER_ON = 4;

} // namespace

TcoIo::TcoIo(const Clock& clock) : clock_(clock) {
    registers_.Define(TCO_RELOAD, 16, 0);
    registers_.Define(TCO1_STATUS, 16, 0, 0, 0xFFFF);
    registers_.Define(TCO2_STATUS, 16, 0, 0, TCO2_STATUS_INTRUSION | TCO2_STATUS_SECOND_TIMEOUT);
    registers_.Define(TCO1_CONTROL, 16, TCO1_CONTROL_TIMER_HALT, TCO1_CONTROL_TIMER_HALT);
    registers_.Define(TCO_TIMER_COUNT, 16, TIMER_COUNT_POWER_ON, TIMER_COUNT_MASK);
    // Has to follow the Define calls, because CountNs reads the count from its register: 4
    // periods, or 2.4 s.
    remainingNs_ = CountNs();
}

uint64_t TcoIo::CountNs() const {
    // A count of 0 still takes one period.
    const uint64_t count = std::max<uint64_t>(registers_.Get(TCO_TIMER_COUNT, 16), 1);
    return count * TCO_TIMER_PERIOD_NS;
}

void TcoIo::Advance() {
    if (!running_ || stuck_) {
        return;
    }
    const uint64_t now = clock_.Now();
    // Replays each expiry since the last access. With a count of 4, an access 5 s after the start
    // sets the time-out for 2.4 s and the second time-out for 4.8 s.
    while (now >= deadlineNs_) {
        const uint64_t status = registers_.Get(TCO1_STATUS, 16);
        if ((status & TCO1_STATUS_TIMEOUT) != 0) {
            registers_.Set(TCO2_STATUS, 16,
                           registers_.Get(TCO2_STATUS, 16) | TCO2_STATUS_SECOND_TIMEOUT);
        }
        registers_.Set(TCO1_STATUS, 16, status | TCO1_STATUS_TIMEOUT);
        deadlineNs_ += CountNs();
    }
}

RegisterBlock& TcoIo::Registers() {
    Advance();
    return registers_;
}

uint32_t TcoIo::IoRead(uint16_t offset, unsigned width) {
    Advance();
    if (offset == TCO_RELOAD && width == 16) {
        const uint64_t left = running_ ? deadlineNs_ - clock_.Now() : remainingNs_;
        // Rounds up, so a period begun counts as a whole one: 1.3 s left reads as 3.
        return static_cast<uint32_t>((left + TCO_TIMER_PERIOD_NS - 1) / TCO_TIMER_PERIOD_NS);
    }
    return static_cast<uint32_t>(registers_.Get(offset, width));
}

void TcoIo::IoWrite(uint16_t offset, unsigned width, uint32_t value) {
    Advance();
    const uint64_t now = clock_.Now();
    registers_.MmioWrite(offset, width, value);
    if (offset == TCO_RELOAD) {
        remainingNs_ = CountNs();
        deadlineNs_ = now + remainingNs_;
        return;
    }
    // Acts on a change of the halt bit alone; writing the same value again leaves the count
    // undisturbed.
    const bool halted = (registers_.Get(TCO1_CONTROL, 16) & TCO1_CONTROL_TIMER_HALT) != 0;
    if (running_ && halted) {
        remainingNs_ = deadlineNs_ - now;
        running_ = false;
    } else if (!running_ && !halted) {
        deadlineNs_ = now + remainingNs_;
        running_ = true;
    }
}

} // namespace vboard
