/*
 * Builds a module for each filled slot and puts it on the SMBus. Modules with an address of their
 * own go on in Attach, the others in PlugAt at their slot's address. Both pass through Plug, which
 * attaches the module or notes in notOnBus_ why it could not.
 */
#include "devices/SpdModules.h"

#include <algorithm>
#include <cstdio>

namespace vboard {

namespace {

std::string Hex8(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

} // namespace

SpdModules::SpdModules(const std::optional<std::vector<SpdModuleScenario>>& modules) {
    if (!modules) {
        slots_[0] = std::make_unique<SpdEeprom>(PlausibleSpdImage(DramType::Ddr4), page_);
        return;
    }
    for (const SpdModuleScenario& module : *modules) {
        SpdImage image{};
        std::copy(module.image.begin(), module.image.end(), image.begin());
        slots_[module.slot] = std::make_unique<SpdEeprom>(image, page_);
        wanted_[module.slot] = module.address;
    }
}

bool SpdModules::AnyPaged() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const auto& module) { return module != nullptr && module->Paged(); });
}

void SpdModules::Attach(SmbusBus& bus) {
    // The page commands are answered only when some module has pages; with DDR3 alone, 0x36 and
    // 0x37 are not taken here.
    if (AnyPaged()) {
        bus.Attach(SPD_SET_PAGE_0, selectPage0_);
        bus.Attach(SPD_SET_PAGE_1, selectPage1_);
    }
    for (uint8_t slot = 0; slot < SPD_SLOT_COUNT; ++slot) {
        if (slots_[slot] != nullptr && wanted_[slot]) {
            Plug(bus, slot, *wanted_[slot]);
        }
    }
}

void SpdModules::PlugAt(SmbusBus& bus, const std::array<uint8_t, 4>& slotAddresses) {
    for (uint8_t slot = 0; slot < SPD_SLOT_COUNT; ++slot) {
        // A module already plugged is passed over, so a repeated call does not move it.
        if (slots_[slot] != nullptr && !wanted_[slot] && !addresses_[slot]) {
            Plug(bus, slot, slotAddresses[slot]);
        }
    }
}

void SpdModules::Plug(SmbusBus& bus, uint8_t slot, uint8_t address) {
    const std::string where = "SPD slot " + std::to_string(slot) + ": ";
    // Addresses come in 8-bit form with the read bit clear: 0xA0 becomes 7-bit 0x50, while 0xA1 is
    // refused.
    if (address == 0 || (address & 1) != 0) {
        notOnBus_.push_back(where + "no address for it (" + Hex8(address) +
                            "), the module is not on the SMBus");
    } else if (bus.At(address >> 1) != nullptr) {
        // Slots are plugged in rising order, so of two given the same address in one pass the
        // lower slot gets it.
        notOnBus_.push_back(where + "address " + Hex8(address) +
                            " already answers for another device, the module is not on the SMBus");
    } else {
        bus.Attach(address >> 1, *slots_[slot]);
        addresses_[slot] = address;
    }
}

} // namespace vboard
