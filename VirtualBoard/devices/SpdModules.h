// The memory modules' SPD EEPROMs (SpdEeprom.h), one per populated slot, and the EE1004 page
// selection they answer together. A module placed without an address of its own goes on the
// SMBus only when the memory code is about to read it: at the slot's address in block 0 +0x06 of
// the memory policy, which the board's wiring matches.
#pragma once

#include "devices/SmbusBus.h"
#include "devices/SpdEeprom.h"
#include "scenario/Scenario.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

inline constexpr uint8_t SPD_SLOT_COUNT = 4;

class SpdModules {
public:
    // The scenario's modules; none given: one DDR4 module in slot 0.
    explicit SpdModules(const std::optional<std::vector<SpdModuleScenario>>& modules);

    // Puts the modules that have a scenario address on `bus`, and the page selection when any
    // module is an EE1004.
    void Attach(SmbusBus& bus);
    // Puts the modules without an address at `slotAddresses` (8-bit), slot by slot.
    void PlugAt(SmbusBus& bus, const std::array<uint8_t, 4>& slotAddresses);
    // A text for each module that could not go on the bus (no address, or one already taken).
    const std::vector<std::string>& NotOnBus() const { return notOnBus_; }

    // The module in `slot`; null when the slot is empty.
    const SpdEeprom* InSlot(uint8_t slot) const { return slots_[slot].get(); }
    // Its 8-bit address on the bus; none while it is not on it.
    std::optional<uint8_t> AddressOf(uint8_t slot) const { return addresses_[slot]; }
    const SpdPage& page() const { return page_; }
    bool AnyPaged() const;

private:
    SpdPage page_;
    SpdPageSelect selectPage0_{page_, 0};
    SpdPageSelect selectPage1_{page_, 1};
    std::array<std::unique_ptr<SpdEeprom>, SPD_SLOT_COUNT> slots_;
    std::array<std::optional<uint8_t>, SPD_SLOT_COUNT> wanted_;    // the scenario's addresses
    std::array<std::optional<uint8_t>, SPD_SLOT_COUNT> addresses_; // where each module answers
    std::vector<std::string> notOnBus_;

    void Plug(SmbusBus& bus, uint8_t slot, uint8_t address);
};

} // namespace vboard
