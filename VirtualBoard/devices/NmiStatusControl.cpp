/*
 * Keeps the port's low four bits as written; the mask drops the rest.
 */
#include "devices/NmiStatusControl.h"

namespace vboard {

uint32_t NmiStatusControl::IoRead(uint16_t, unsigned) {
    return value_;
}

void NmiStatusControl::IoWrite(uint16_t, unsigned, uint32_t value) {
    value_ = static_cast<uint8_t>(value & NMI_CONTROL_WRITABLE);
}

} // namespace vboard
