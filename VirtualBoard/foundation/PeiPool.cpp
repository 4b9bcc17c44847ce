/*
 * Hands out a region from bottom to top by moving one offset, next_, and opens for access just the
 * bytes requested. A refused call leaves next_ and the handed-out total as they were.
 */
#include "foundation/PeiPool.h"

#include "MemoryMap.h"

#include <algorithm>

namespace vboard {

PeiPool::PeiPool(Guest& guest, uint32_t base, uint32_t size, const FoundationFaults& faults)
    : guest_(guest), base_(base), size_(size), failAllocation_(faults.failAllocation),
      limit_(faults.poolLimit) {
    guest_.ForbidAccess(base_, size_);
}

StatusCode PeiPool::Allocate(uint32_t size, uint32_t& buffer) {
    ++calls_;
    if (failAllocation_ == calls_) {
        return STATUS_OUT_OF_RESOURCES;
    }
    if (limit_ && handedOut_ + size > *limit_) {
        return STATUS_OUT_OF_RESOURCES;
    }
    // In 64 bits a size of 0xFFFFFFFF rounds to 0x100000000 and is refused below; in 32 bits it
    // would wrap to 0.
    const uint64_t rounded = (static_cast<uint64_t>(size) + 7) & ~7ull;
    if (rounded > size_ - next_) {
        return STATUS_OUT_OF_RESOURCES;
    }
    buffer = base_ + next_;
    // Filled as it is handed out rather than all at once: a boot touches only the pages it uses.
    guest_.AllowAccess(buffer, static_cast<uint32_t>(rounded));
    auto bytes = guest_.Bytes(buffer, static_cast<uint32_t>(rounded));
    std::fill(bytes.begin(), bytes.end(), std::byte{UNINITIALISED_FILL});
    guest_.ForbidAccess(buffer + size, static_cast<uint32_t>(rounded) - size);
    // A size of 13 advances next_ by 16, or by 32 with a 16-byte red zone, cut off at the region's
    // end so that size_ - next_ cannot wrap.
    next_ += static_cast<uint32_t>(std::min<uint64_t>(rounded + POOL_REDZONE_SIZE, size_ - next_));
    handedOut_ += size;
    return STATUS_SUCCESS;
}

} // namespace vboard
