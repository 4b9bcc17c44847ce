#include "bus/Trace.h"

#include <cstddef>
#include <cstring>

namespace vboard {

namespace {

constexpr uint64_t FNV_PRIME = 0x100000001b3ull;
// Two steps over zero words: (d ^ 0) * P * P. Only CPUID records have registers to fold.
constexpr uint64_t FNV_PRIME_SQUARED = FNV_PRIME * FNV_PRIME;

// One FNV-1a step per 64-bit word: each step is a bijection of the digest, so traces that differ
// in a single record always differ in their digests.
void Fold(uint64_t& digest, uint64_t word) {
    digest = (digest ^ word) * FNV_PRIME;
}

} // namespace

void Trace::Append(const TraceRecord& record) {
    static_assert(offsetof(TraceRecord, dir) == offsetof(TraceRecord, kind) + 1 &&
                  offsetof(TraceRecord, width) == offsetof(TraceRecord, kind) + 2 &&
                  offsetof(TraceRecord, unclaimed) == offsetof(TraceRecord, kind) + 3);
    // Kind, direction, width and claim as they lie in the record: the word's low four bytes.
    uint32_t shape;
    std::memcpy(&shape, &record.kind, sizeof shape);
    const uint64_t seq = count_++;
    uint64_t digest = digest_;
    Fold(digest, seq);
    Fold(digest, record.timeNs);
    Fold(digest, shape | uint64_t{record.address} << 32);
    Fold(digest, record.value);
    if ((record.cpuid[0] | record.cpuid[1] | record.cpuid[2] | record.cpuid[3]) == 0) {
        digest *= FNV_PRIME_SQUARED;
    } else {
        Fold(digest, uint64_t{record.cpuid[0]} | uint64_t{record.cpuid[1]} << 32);
        Fold(digest, uint64_t{record.cpuid[2]} | uint64_t{record.cpuid[3]} << 32);
    }
    digest_ = digest;
    if (records_.size() < capacity_) {
        TraceRecord& kept = records_.emplace_back(record);
        kept.seq = seq;
        if (sink_) {
            sink_(kept);
        }
    } else if (sink_) {
        TraceRecord numbered = record;
        numbered.seq = seq;
        sink_(numbered);
    }
}

void Trace::Clear() {
    count_ = 0;
    digest_ = FNV_OFFSET_BASIS;
    records_.clear();
    sink_ = nullptr;
}

} // namespace vboard
