// The PCH's TCO I/O block (32 ports), decoded at the TCO base of the SMBus function.
//
// - 0x00 reload: a write reloads the timer with the count in 0x12; reads the periods left.
// - 0x04 TCO1 status: bit 3 time-out (write 1 to clear).
// - 0x06 TCO2 status: bit 0 intrusion detected, bit 1 second time-out (write 1 to clear).
// - 0x08 TCO1 control: bit 11 halts the timer.
// - 0x12 timer count (10 bits), in periods of 0.6 s.
//
// The timer runs in virtual time while it is not halted: after its count of periods it sets the
// time-out status and starts again; running out with the time-out status still set sets the
// second time-out status. The reset a second time-out makes on silicon is not modelled (as with
// the no-reboot strap). The board powers on with the timer halted and its count at 4.
#pragma once

#include "bus/Clock.h"
#include "bus/Device.h"
#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint16_t TCO_IO_SIZE = 0x20;

inline constexpr uint16_t TCO_RELOAD = 0x00;
inline constexpr uint16_t TCO1_STATUS = 0x04;
inline constexpr uint16_t TCO2_STATUS = 0x06;
inline constexpr uint16_t TCO1_CONTROL = 0x08;
inline constexpr uint16_t TCO_TIMER_COUNT = 0x12;

inline constexpr uint16_t TCO1_STATUS_TIMEOUT = 1u << 3;
inline constexpr uint16_t TCO2_STATUS_INTRUSION = 1u << 0;
inline constexpr uint16_t TCO2_STATUS_SECOND_TIMEOUT = 1u << 1;
inline constexpr uint16_t TCO1_CONTROL_TIMER_HALT = 1u << 11;
inline constexpr uint64_t TCO_TIMER_PERIOD_NS = 600'000'000;

class TcoIo : public IoDevice {
public:
    explicit TcoIo(const Clock& clock);

    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    // A timer that never runs out (a fault).
    void SetTimerStuck(bool stuck) { stuck_ = stuck; }
    bool Running() const { return running_; }
    // The registers as they stand, the timer brought up to now.
    RegisterBlock& Registers();

private:
    uint64_t CountNs() const;
    void Advance();

    const Clock& clock_;
    RegisterBlock registers_{TCO_IO_SIZE};
    bool stuck_ = false;
    bool running_ = false;
    uint64_t remainingNs_;    // while halted: what is left of the current count
    uint64_t deadlineNs_ = 0; // while running: when the count runs out
};

} // namespace vboard
