#include "pch/TcoTimer.h"

#include "core/HwAccess.h"
#include "core/TscTimeBase.h"

// Two ticks of the 0.6 s TCO timer.
constexpr uint16_t TCO_TIMER_RUN_COUNT = 2;
constexpr uint32_t TCO_TIMEOUT_POLL_LIMIT = 150;
constexpr uint32_t TCO_TIMEOUT_POLL_US = 10'000;

void HaltTcoTimer() {
    const uint16_t control = IoRead16(TCO1_CONTROL);
    IoWrite16(TCO1_CONTROL, static_cast<uint16_t>(control | TCO1_CONTROL_TIMER_HALT));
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
    const uint16_t control = IoRead16(TCO1_CONTROL);
    IoWrite16(TCO1_CONTROL, static_cast<uint16_t>(control & ~TCO1_CONTROL_TIMER_HALT));

    uint16_t status = IoRead16(TCO1_STATUS);
    for (uint32_t poll = 0; poll < TCO_TIMEOUT_POLL_LIMIT && (status & TCO1_STATUS_TIMEOUT) == 0;
         ++poll) {
        StallMicroseconds(TCO_TIMEOUT_POLL_US);
        status = IoRead16(TCO1_STATUS);
    }
    if ((status & TCO1_STATUS_TIMEOUT) != 0) {
        IoWrite16(TCO1_STATUS, static_cast<uint16_t>(status | TCO1_STATUS_TIMEOUT));
    }
    HaltTcoTimer();
}
