/*
 * Models an index and data port pair: a write to offset 0 chooses the register that the other port
 * then reads or writes through Selected.
 */
#include "devices/SuperIo.h"

namespace vboard {

namespace {

constexpr uint8_t FIRST_DEVICE_REGISTER = 0x30;

} // namespace

uint32_t SuperIo::IoRead(uint16_t offset, unsigned) {
    return offset == 0 ? index_ : Selected(index_);
}

void SuperIo::IoWrite(uint16_t offset, unsigned, uint32_t value) {
    const auto byte = static_cast<uint8_t>(value);
    if (offset == 0) {
        index_ = byte;
        return;
    }
    // Logged before the store, so a write to register 0x07 itself is recorded under the device
    // selected until then.
    writes_.push_back({global_[SUPER_IO_LOGICAL_DEVICE], index_, byte});
    Selected(index_) = byte;
}

uint8_t SuperIo::Register(uint8_t logicalDevice, uint8_t index) const {
    if (index < FIRST_DEVICE_REGISTER) {
        return global_[index];
    }
    auto it = devices_.find(logicalDevice);
    return it == devices_.end() ? 0 : it->second[index];
}

uint8_t& SuperIo::Selected(uint8_t index) {
    if (index < FIRST_DEVICE_REGISTER) {
        return global_[index];
    }
    return devices_[global_[SUPER_IO_LOGICAL_DEVICE]][index];
}

} // namespace vboard
