// The 8254-compatible interval timer at ports 0x40..0x43. The module only programs it, so the
// model keeps what was programmed (the last control word, each counter's reload value) and the
// counters do not run: their reads return 0.
#pragma once

#include "bus/Device.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vboard {

inline constexpr uint16_t PIT_FIRST_PORT = 0x40;
inline constexpr uint16_t PIT_PORT_COUNT = 4;

class Pit8254 : public IoDevice {
public:
    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    std::optional<uint8_t> ControlWord() const { return controlWord_; }
    // The count last loaded completely into `counter` (0..2) since its control word.
    std::optional<uint16_t> Reload(unsigned counter) const { return counters_.at(counter).reload; }

private:
    enum class Access : uint8_t { Latch = 0, LowByte = 1, HighByte = 2, LowThenHigh = 3 };
    struct Counter {
        Access access = Access::LowThenHigh;
        std::optional<uint8_t> pendingLow; // low byte of a low-then-high load
        std::optional<uint16_t> reload;
    };

    std::optional<uint8_t> controlWord_;
    std::array<Counter, 3> counters_{};
};

} // namespace vboard
