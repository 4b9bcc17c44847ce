/*
 * Maps addresses to devices it does not own, so a device must outlive its use through the bus. A
 * rejected duplicate leaves the first device in place, as emplace does not overwrite.
 */
#include "devices/SmbusBus.h"

#include <stdexcept>
#include <string>

namespace vboard {

void SmbusBus::Attach(uint8_t address, SmbusDevice& device) {
    if (address >= SMBUS_ADDRESS_LIMIT) {
        throw std::logic_error("SMBus address " + std::to_string(address) + " is not 7-bit");
    }
    if (!devices_.emplace(address, &device).second) {
        throw std::logic_error("two SMBus devices at address " + std::to_string(address));
    }
}

SmbusDevice* SmbusBus::At(uint8_t address) const {
    auto it = devices_.find(address);
    return it == devices_.end() ? nullptr : it->second;
}

} // namespace vboard
