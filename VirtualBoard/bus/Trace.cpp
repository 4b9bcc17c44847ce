#include "bus/Trace.h"

namespace vboard {

void Trace::Feed(const TraceRecord& record, uint64_t seq) const {
    TraceRecord numbered = record;
    numbered.seq = seq;
    sink_(numbered);
}

void Trace::Clear() {
    count_ = 0;
    digest_ = FNV_OFFSET_BASIS;
    records_.clear();
    sink_ = nullptr;
}

} // namespace vboard
