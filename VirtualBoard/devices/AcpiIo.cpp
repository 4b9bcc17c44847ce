#include "devices/AcpiIo.h"

#include "bus/TimeScale.h"

namespace vboard {

AcpiIo::AcpiIo(const Clock& clock, bool timerStuck) : clock_(clock), timerStuck_(timerStuck) {
    // Every PM1 status bit is a latched event that software acknowledges by writing 1.
    registers_.Define(PM1_STATUS, 16, 0, 0, 0xFFFF);
    registers_.Define(PM1_ENABLE, 16, 0, 0xFFFF);
    // The sleep enable bit is write-only and entering a sleep state is not modelled.
    registers_.Define(PM1_CONTROL, 32, 0,
                      PM1_SLEEP_TYPE_MASK | PM1_CONTROL_BUS_MASTER_RELOAD | PM1_CONTROL_SCI_ENABLE);
    registers_.Define(SMI_STATUS, 32, 0, 0, ~SMI_STATUS_TCO);
    registers_.Define(GPE0_ENABLE, 32, 0, 0xFFFFFFFF);
}

uint32_t AcpiIo::PmTimer() const {
    if (timerStuck_) {
        return 0;
    }
    return static_cast<uint32_t>(TicksAt(clock_.Now(), PM_TIMER_HZ)) & PM_TIMER_MASK;
}

uint32_t AcpiIo::IoRead(uint16_t offset, unsigned width) {
    if (offset >= PM_TIMER && offset < PM_TIMER + 4) {
        return PmTimer() >> (8 * (offset - PM_TIMER));
    }
    return static_cast<uint32_t>(registers_.Get(offset, width));
}

void AcpiIo::IoWrite(uint16_t offset, unsigned width, uint32_t value) {
    registers_.MmioWrite(offset, width, value);
}

} // namespace vboard
