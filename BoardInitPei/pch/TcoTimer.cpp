#include "pch/TcoTimer.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"
#include "core/TscTimeBase.h"

// Two ticks of the 0.6 s TCO timer.
constexpr uint16_t TCO_TIMER_RUN_COUNT = 2;
// The run takes about 1.2 s; a timer that never runs out is given 1.5 s: 150 stalls of 10 ms, each
// followed by a read. The stall comes before each read, so it is part of the attempt.
constexpr uint32_t TCO_TIMEOUT_POLL_LIMIT = 150;
constexpr uint32_t TCO_TIMEOUT_POLL_US = 10'000;
constexpr WaitBound TCO_TIMEOUT_WAIT{TCO_TIMEOUT_POLL_LIMIT, 0};

void HaltTcoTimer() {
    IoOr16(TCO1_CONTROL, TCO1_CONTROL_TIMER_HALT);
}

void ClearTcoSecondTimeout() {
    IoWrite8(TCO2_STATUS, static_cast<uint8_t>(TCO2_STATUS_SECOND_TIMEOUT));
}

void RunTcoTimerOnce() {
    if ((IoRead32(ACPI_SMI_STATUS) & SMI_STATUS_TCO) == 0) {
        return;
    }
    IoWrite16(TCO_TIMER, TCO_TIMER_RUN_COUNT);
    IoWrite16(TCO_RELOAD, 0);
    IoAnd16(TCO1_CONTROL, static_cast<uint16_t>(~TCO1_CONTROL_TIMER_HALT));

    uint16_t status = IoRead16(TCO1_STATUS);
    // The status read last decides, whether the timer ran out or the bound did.
    (void)PollUntil(TCO_TIMEOUT_WAIT, [&]() WAIT_ATTEMPT {
        if ((status & TCO1_STATUS_TIMEOUT) != 0) {
            return true;
        }
        (void)StallMicroseconds(TCO_TIMEOUT_POLL_US); // returns its argument
        status = IoRead16(TCO1_STATUS);
        return false;
    });
    if ((status & TCO1_STATUS_TIMEOUT) != 0) {
        IoWrite16(TCO1_STATUS, static_cast<uint16_t>(status | TCO1_STATUS_TIMEOUT));
    }
    HaltTcoTimer();
}
