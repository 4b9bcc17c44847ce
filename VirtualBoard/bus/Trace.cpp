#include "bus/Trace.h"

namespace vboard {

namespace {

constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

void Fold(uint64_t& digest, uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        digest ^= (value >> (8 * i)) & 0xFF;
        digest *= FNV_PRIME;
    }
}

} // namespace

void Trace::Append(TraceRecord record) {
    record.seq = count_++;
    Fold(digest_, record.seq, 8);
    Fold(digest_, record.timeNs, 8);
    Fold(digest_, static_cast<uint8_t>(record.kind), 1);
    Fold(digest_, static_cast<uint8_t>(record.dir), 1);
    Fold(digest_, record.width, 1);
    Fold(digest_, record.unclaimed ? 1 : 0, 1);
    Fold(digest_, record.address, 4);
    Fold(digest_, record.value, 8);
    for (uint32_t reg : record.cpuid) {
        Fold(digest_, reg, 4);
    }
    if (records_.size() < capacity_) {
        records_.push_back(record);
    }
    if (sink_) {
        sink_(record);
    }
}

} // namespace vboard
