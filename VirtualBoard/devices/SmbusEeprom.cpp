/*
 * Takes written bytes; the first after a write start sets the read position.
 */
#include "devices/SmbusEeprom.h"

namespace vboard {

bool SmbusEeprom::Receive(uint8_t byte) {
    if (offsetNext_) {
        counter_ = byte;
        offsetNext_ = false;
    }
    return true;
}

} // namespace vboard
