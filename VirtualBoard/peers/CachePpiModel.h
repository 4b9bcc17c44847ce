// The cache PPI of the processor's cache-control module: SetCache(self, base, length, type),
// ResetCache(self) and ActivateCache(self), base and length 64-bit. This one records every call
// in order and answers success; it programs nothing, since the board has no caches to show.
#pragma once

#include "BootRecord.h"
#include "foundation/PeiFoundation.h"

#include <cstdint>
#include <vector>

namespace vboard {

class CachePpiModel {
public:
    explicit CachePpiModel(PeiFoundation& foundation);

    uint32_t List() const { return list_; }
    uint32_t Interface() const { return interface_; }
    const std::vector<CacheRequest>& Requests() const { return requests_; }

private:
    // A call that does not pass the PPI's own address first is the module's defect.
    void CheckSelf(uint32_t self, std::string_view entry);

    PeiFoundation& foundation_;
    std::vector<CacheRequest> requests_;
    uint32_t interface_ = 0;
    uint32_t list_ = 0;
};

} // namespace vboard
