// Placeholder until the SMBus transaction routine is built: no transaction is started, every
// service reports STATUS_UNSUPPORTED through `status` (when not null) and returns its data
// argument (0 for the reads), as a controller that is not ready would leave them.
#include "memory/SmbusServices.h"

namespace {

uint16_t NotStarted(uint32_t data, StatusCode* status) {
    if (status != nullptr) {
        *status = STATUS_UNSUPPORTED;
    }
    return static_cast<uint16_t>(data);
}

} // namespace

uint16_t SmbusReadByte(uint32_t addressWord, StatusCode* status) {
    static_cast<void>(addressWord);
    return NotStarted(0, status);
}

uint16_t SmbusReadWord(uint32_t addressWord, StatusCode* status) {
    static_cast<void>(addressWord);
    return NotStarted(0, status);
}

uint16_t SmbusWriteByte(uint32_t addressWord, uint32_t value, StatusCode* status) {
    static_cast<void>(addressWord);
    return NotStarted(value & 0xFF, status);
}

uint16_t SmbusWriteWord(uint32_t addressWord, uint32_t value, StatusCode* status) {
    static_cast<void>(addressWord);
    return NotStarted(value & 0xFFFF, status);
}
