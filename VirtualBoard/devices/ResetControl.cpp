/*
 * Holds one byte for every offset and width, stored before the reset test so Value() still shows
 * it after the throw.
 */
#include "devices/ResetControl.h"

#include "bus/BootAbort.h"

namespace vboard {

uint32_t ResetControl::IoRead(uint16_t, unsigned) {
    return value_;
}

void ResetControl::IoWrite(uint16_t, unsigned, uint32_t value) {
    value_ = static_cast<uint8_t>(value);
    if ((value_ & RESET_CONTROL_RESET_CPU) != 0) {
        throw ResetRequested(RESET_CONTROL_PORT, value_);
    }
}

} // namespace vboard
