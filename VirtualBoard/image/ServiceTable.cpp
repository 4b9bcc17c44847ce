/*
 * Gives each board service an address at a fixed spacing above the sentinel and finds it again by
 * arithmetic. This works because services are only appended or dropped all together.
 */
#include "image/ServiceTable.h"

#include <stdexcept>

namespace vboard {

uint32_t ServiceTable::Add(std::string name, ServiceHandler handler, bool leaf) {
    // Computed in 64 bits, so a region ending at 4 GiB does not wrap past the check.
    const uint64_t entry = uint64_t{base_} + ENTRY_SPACING * (services_.size() + 1);
    if (entry + ENTRY_SPACING > uint64_t{base_} + size_) {
        throw std::length_error("no room for board service '" + name + "'");
    }
    services_.push_back({static_cast<uint32_t>(entry), std::move(name), std::move(handler), leaf});
    return services_.back().entry;
}

const BoardService* ServiceTable::Find(uint32_t entry) const {
    if (entry <= base_ || (entry - base_) % ENTRY_SPACING != 0) {
        return nullptr;
    }
    // Slot 0 is the sentinel: base + 32 is index 1.
    const size_t index = (entry - base_) / ENTRY_SPACING - 1;
    return index < services_.size() ? &services_[index] : nullptr;
}

std::vector<uint64_t> ServiceTable::Exits() const {
    std::vector<uint64_t> exits{base_};
    for (const BoardService& service : services_) {
        if (!service.leaf) {
            exits.push_back(service.entry);
        }
    }
    return exits;
}

} // namespace vboard
