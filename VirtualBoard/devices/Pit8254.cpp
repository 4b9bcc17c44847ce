/*
 * Decodes writes to the timer's ports into programmed state. A control word picks a counter and
 * its access mode, and the data bytes that follow load that counter's reload value accordingly.
 */
#include "devices/Pit8254.h"

namespace vboard {

namespace {

constexpr uint16_t CONTROL_OFFSET = 3;
constexpr unsigned READ_BACK_SELECT = 3;

} // namespace

uint32_t Pit8254::IoRead(uint16_t, unsigned) {
    return 0;
}

void Pit8254::IoWrite(uint16_t offset, unsigned, uint32_t value) {
    const auto byte = static_cast<uint8_t>(value);
    if (offset == CONTROL_OFFSET) {
        controlWord_ = byte;
        const unsigned select = byte >> 6;
        const auto access = static_cast<Access>((byte >> 4) & 0x3);
        // These commands leave the counter's mode and count alone. Read-back must also return here
        // because its select value, 3, lies past the last counter.
        if (select == READ_BACK_SELECT || access == Access::Latch) {
            return;
        }
        // A new mode discards the count: the counter waits for a fresh load.
        counters_[select] = Counter{access, std::nullopt, std::nullopt};
        return;
    }
    Counter& counter = counters_[offset];
    switch (counter.access) {
    case Access::LowByte:
        counter.reload = byte;
        break;
    case Access::HighByte:
        counter.reload = static_cast<uint16_t>(byte << 8);
        break;
    case Access::LowThenHigh:
        // `reload` stays as it was until the second byte: 0x34 then 0x12 gives 0x1234.
        if (counter.pendingLow) {
            counter.reload = static_cast<uint16_t>(byte << 8 | *counter.pendingLow);
            counter.pendingLow.reset();
        } else {
            counter.pendingLow = byte;
        }
        break;
    case Access::Latch:
        break;
    }
}

} // namespace vboard
