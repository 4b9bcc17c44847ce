// The board's own tables in a guest RAM region: services table, IDT, descriptors and interfaces
// of the board's PPIs. Allocation only moves forward; nothing is freed before the guest goes.
// Only the allocations are the module's to reach: alignment slack and the unused rest of the
// region are forbidden (Guest::ForbidAccess), with no change to where the tables lie.
#pragma once

#include "guest/Guest.h"

#include <cstdint>

namespace vboard {

class GuestArena {
public:
    GuestArena(Guest& guest, uint32_t base, uint32_t size);

    // `size` zeroed bytes at a multiple of `alignment` (a power of two); throws std::length_error
    // when the region is full.
    uint32_t Allocate(uint32_t size, uint32_t alignment = 8);

    template <typename T>
    uint32_t Place(const T& value) {
        const uint32_t address = Allocate(sizeof(T));
        guest_.Write(address, value);
        return address;
    }

    Guest& guest() { return guest_; }

private:
    Guest& guest_;
    uint32_t base_;
    uint32_t size_;
    uint32_t used_ = 0;
};

} // namespace vboard
