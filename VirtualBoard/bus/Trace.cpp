#include "bus/Trace.h"

namespace vboard {

namespace {

constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

// One FNV-1a step per 64-bit word: each step is a bijection of the digest, so traces that differ
// in a single record always differ in their digests.
void Fold(uint64_t& digest, uint64_t word) {
    digest = (digest ^ word) * FNV_PRIME;
}

} // namespace

void Trace::Append(TraceRecord record) {
    record.seq = count_++;
    Fold(digest_, record.seq);
    Fold(digest_, record.timeNs);
    Fold(digest_, uint64_t{static_cast<uint8_t>(record.kind)} |
                      uint64_t{static_cast<uint8_t>(record.dir)} << 8 |
                      uint64_t{record.width} << 16 | uint64_t{record.unclaimed} << 24 |
                      uint64_t{record.address} << 32);
    Fold(digest_, record.value);
    Fold(digest_, uint64_t{record.cpuid[0]} | uint64_t{record.cpuid[1]} << 32);
    Fold(digest_, uint64_t{record.cpuid[2]} | uint64_t{record.cpuid[3]} << 32);
    if (records_.size() < capacity_) {
        records_.push_back(record);
    }
    if (sink_) {
        sink_(record);
    }
}

} // namespace vboard
