/*
 * Digests trace records and takes over once they no longer fit in memory. DigestOf folds the kept
 * records in order, and AppendPastCapacity carries on from that result one record at a time, both
 * through FoldRecord.
 */
#include "bus/Trace.h"

namespace vboard {

void Trace::FoldRecord(uint64_t& digest, const TraceRecord& record) {
    // The memcpy below reads four bytes starting at `kind`, so these fields must stay adjacent and
    // in this order.
    static_assert(offsetof(TraceRecord, dir) == offsetof(TraceRecord, kind) + 1 &&
                  offsetof(TraceRecord, width) == offsetof(TraceRecord, kind) + 2 &&
                  offsetof(TraceRecord, unclaimed) == offsetof(TraceRecord, kind) + 3);
    // Kind, direction, width and claim as they lie in the record: the word's low four bytes.
    uint32_t shape;
    std::memcpy(&shape, &record.kind, sizeof shape);
    Fold(digest, record.seq);
    Fold(digest, record.timeNs);
    Fold(digest, shape | uint64_t{record.address} << 32);
    Fold(digest, record.value);
    if ((record.cpuid[0] | record.cpuid[1] | record.cpuid[2] | record.cpuid[3]) == 0) {
        digest *= FNV_PRIME_SQUARED;
    } else {
        Fold(digest, uint64_t{record.cpuid[0]} | uint64_t{record.cpuid[1]} << 32);
        Fold(digest, uint64_t{record.cpuid[2]} | uint64_t{record.cpuid[3]} << 32);
    }
}

uint64_t Trace::DigestOf(const std::vector<TraceRecord>& records) {
    uint64_t digest = FNV_OFFSET_BASIS;
    for (const TraceRecord& record : records) {
        FoldRecord(digest, record);
    }
    return digest;
}

void Trace::AppendPastCapacity(const TraceRecord& record, uint64_t seq) {
    // Matches at the first record past the capacity: with 3 kept, seq 3 seeds the digest from them
    // and seq 4 just folds on.
    if (seq == records_.size()) {
        digest_ = DigestOf(records_);
    }
    // Emplace has not numbered this record, and both the digest and the sink need its seq.
    TraceRecord numbered = record;
    numbered.seq = seq;
    FoldRecord(digest_, numbered);
    if (sink_) {
        sink_(numbered);
    }
}

void Trace::Clear() {
    // Undoes any SetCapacity since construction.
    capacity_ = builtCapacity_;
    count_ = 0;
    digest_ = FNV_OFFSET_BASIS;
    records_.clear();
    sink_ = nullptr;
}

} // namespace vboard
