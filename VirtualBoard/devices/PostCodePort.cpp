/*
 * Turns port writes into a log of codes with a timestamp at the same index. A write at offset 0
 * completes a code; one at offset 1 only parks its high byte.
 */
#include "devices/PostCodePort.h"

namespace vboard {

uint32_t PostCodePort::IoRead(uint16_t offset, unsigned width) {
    if (offset == 0 && width > 8) {
        return uint32_t{latched_[1]} << 8 | latched_[0];
    }
    return latched_[offset];
}

void PostCodePort::IoWrite(uint16_t offset, unsigned width, uint32_t value) {
    const auto low = static_cast<uint8_t>(value);
    if (offset == 1) {
        latched_[1] = low;
        pendingHigh_ = low;
        return;
    }
    if (width > 8) {
        latched_ = {low, static_cast<uint8_t>(value >> 8)};
        Latch(static_cast<uint16_t>(value));
    } else {
        latched_[0] = low;
        Latch(pendingHigh_ ? static_cast<uint16_t>(*pendingHigh_ << 8 | low) : low);
    }
    // A high byte serves one code: 0x12 to port 0x81, then 0x34 and 0x56 to 0x80, log 0x1234 and
    // 0x0056.
    pendingHigh_.reset();
}

void PostCodePort::Latch(uint16_t code) {
    codes_.push_back(code);
    timesNs_.push_back(clock_.Now());
}

} // namespace vboard
