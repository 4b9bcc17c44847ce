// Ways a boot ends early that the board reports instead of letting the host hang or die.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vboard {

// The boot cannot go on: the watchdog fired, or the module did what the processor would fault on.
class BootAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The module asked the platform to reset (a write to the reset-control port). Unwinds out of the
// module's frames so the board can record the reset and end the boot.
class ResetRequested : public std::runtime_error {
public:
    ResetRequested(uint16_t port, uint32_t value)
        : std::runtime_error("platform reset requested through port " + std::to_string(port)),
          port(port), value(value) {}

    uint16_t port;
    uint32_t value;
};

} // namespace vboard
