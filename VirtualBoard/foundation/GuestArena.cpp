/*
 * Hands out zeroed guest memory by moving used_ forward through a region that starts out forbidden
 * and is opened one allocation at a time.
 */
#include "foundation/GuestArena.h"

#include <algorithm>
#include <stdexcept>

namespace vboard {

GuestArena::GuestArena(Guest& guest, uint32_t base, uint32_t size)
    : guest_(guest), base_(base), size_(size) {
    guest_.ForbidAccess(base_, size_);
}

uint32_t GuestArena::Allocate(uint32_t size, uint32_t alignment) {
    // With used_ at 13 and alignment 8, start is 20 & ~7 = 16.
    const uint32_t start = (used_ + alignment - 1) & ~(alignment - 1);
    if (start > size_ || size > size_ - start) {
        throw std::length_error("the board's table region is full");
    }
    used_ = start + size;
    guest_.AllowAccess(base_ + start, size);
    auto bytes = guest_.Bytes(base_ + start, size);
    std::fill(bytes.begin(), bytes.end(), std::byte{0});
    return base_ + start;
}

} // namespace vboard
