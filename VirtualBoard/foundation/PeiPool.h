// The PEI pool: 8-byte aligned allocations from one region, never freed. Its memory is not
// zeroed (it holds UNINITIALISED_FILL), as a caller that needs zeros must clear it itself.
//
// Only the bytes handed out are the module's: the guest forbids the rest of the region (see
// Guest::ForbidAccess), the slack up to the next multiple of 8 included. The sanitized build
// also leaves POOL_REDZONE_SIZE forbidden bytes after each allocation, so that a write just past
// a block whose size is a multiple of 8 lands in forbidden memory rather than in the next block.
// That shifts the pool offsets of the sanitized build from those of the others; both backends of
// one build share this pool, so their boots still agree offset for offset, which is all the
// whole-boot comparisons ask.
#pragma once

#include "guest/AddressSanitizer.h"
#include "guest/Guest.h"
#include "pi/PiTypes.h"
#include "scenario/Scenario.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t POOL_REDZONE_SIZE = ADDRESS_SANITIZER ? 16 : 0;

class PeiPool {
public:
    // Fault knobs: the Nth allocation fails, and a limit on the bytes handed out in all.
    PeiPool(Guest& guest, uint32_t base, uint32_t size, const FoundationFaults& faults);

    // The module's AllocatePool.
    StatusCode Allocate(uint32_t size, uint32_t& buffer);

    uint32_t Base() const { return base_; }
    // Bytes handed out so far, as requested (alignment padding not counted).
    uint64_t HandedOut() const { return handedOut_; }

private:
    Guest& guest_;
    uint32_t base_;
    uint32_t size_;
    std::optional<uint32_t> failAllocation_;
    std::optional<uint32_t> limit_;
    uint32_t next_ = 0;
    uint64_t handedOut_ = 0;
    uint32_t calls_ = 0;
};

} // namespace vboard
