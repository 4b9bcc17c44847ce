// The virtual clock: the only time base of the virtual board. It advances by a fixed cost per
// access, never from the wall clock, so one scenario gives one trace on every run and backend.
#pragma once

#include <cstdint>

namespace vboard {

// Fixed costs of one access, in nanoseconds of virtual time.
struct AccessCosts {
    uint64_t io = 1000; // LPC/ISA-speed port cycle
    uint64_t mem = 250; // configuration or device register cycle
    uint64_t msr = 100;
    uint64_t cpuid = 100;
    // A TSC read is charged a full microsecond, far more than on silicon, so that the module's
    // TSC busy waits take a few reads per microsecond of virtual time instead of hundreds.
    uint64_t tsc = 1000;
};

class Clock {
public:
    uint64_t Now() const { return nowNs_; }
    void Advance(uint64_t ns) { nowNs_ += ns; }
    const AccessCosts& Costs() const { return costs_; }

private:
    uint64_t nowNs_ = 0;
    AccessCosts costs_{};
};

} // namespace vboard
