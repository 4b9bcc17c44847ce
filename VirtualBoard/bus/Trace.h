// The access trace: every hardware access the module makes, in order.
//
// Bounded waits on a stuck device can make millions of accesses, so the trace keeps the first
// `capacity` records in memory and only counts and digests the rest; a sink (the --trace file)
// still sees every record.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace vboard {

enum class AccessKind : uint8_t { Io, Mem, Msr, Cpuid, Tsc };
enum class AccessDir : uint8_t { Read, Write };

struct TraceRecord {
    uint64_t seq = 0;
    uint64_t timeNs = 0; // virtual time at the start of the access
    AccessKind kind = AccessKind::Io;
    AccessDir dir = AccessDir::Read;
    uint8_t width = 0;               // 8, 16, 32 or 64
    bool unclaimed = false;          // no model claimed the port or address: it read as all ones
    uint32_t address = 0;            // port, memory address, MSR index or CPUID leaf
    uint64_t value = 0;              // value read or written; EAX for CPUID, the counter for TSC
    std::array<uint32_t, 4> cpuid{}; // EAX, EBX, ECX, EDX of a CPUID record
};

class Trace {
public:
    using Sink = std::function<void(const TraceRecord&)>;

    explicit Trace(uint64_t capacity = 4'000'000) : builtCapacity_(capacity), capacity_(capacity) {
        records_.reserve(static_cast<size_t>(std::min(capacity_, RESERVED_RECORDS)));
    }

    // Appends the record that `fill` writes into a value-initialised one (all but `seq`, which
    // the trace numbers), keeps it while below capacity and feeds the sink. Every access passes
    // here, so it is inline in the bus, and a kept record is written once, in the trace's
    // storage. The digest of the kept records waits until it is asked for; only a record past
    // the capacity is folded in at once.
    template <typename Fill>
    [[gnu::always_inline]] void Emplace(Fill&& fill) {
        const uint64_t seq = count_++;
        if (records_.size() < capacity_) [[likely]] {
            TraceRecord& kept = records_.emplace_back();
            fill(kept);
            kept.seq = seq;
            if (sink_) {
                sink_(kept);
            }
        } else {
            TraceRecord record;
            fill(record);
            AppendPastCapacity(record, seq);
        }
    }
    // Emplace of a copy of `record`.
    void Append(const TraceRecord& record) {
        Emplace([&](TraceRecord& slot) { slot = record; });
    }
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    // Back to an empty trace with no sink and the capacity it was built with, as built; the
    // record storage stays for the next boot.
    void Clear();
    // Keeps at most `capacity` records from now on (those kept already stay): a caller that
    // looks at every record through a sink needs none kept.
    void SetCapacity(uint64_t capacity) { capacity_ = capacity; }

    const std::vector<TraceRecord>& Records() const { return records_; }
    uint64_t Count() const { return count_; }
    bool Truncated() const { return count_ > records_.size(); }
    // FNV-1a over every record's fields, a 64-bit word at a time: equal digests mean equal
    // traces, kept or not. Worked out from the kept records while nothing has passed the
    // capacity: one pass over them, as a consumer that compares traces asks once a boot.
    uint64_t Digest() const { return Truncated() ? digest_ : DigestOf(records_); }

private:
    static constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325ull;
    static constexpr uint64_t FNV_PRIME = 0x100000001b3ull;
    // Two steps over zero words: (d ^ 0) * P * P. Only CPUID records have registers to fold.
    static constexpr uint64_t FNV_PRIME_SQUARED = FNV_PRIME * FNV_PRIME;

    // One FNV-1a step per 64-bit word: each step is a bijection of the digest, so traces that
    // differ in a single record always differ in their digests.
    static void Fold(uint64_t& digest, uint64_t word) { digest = (digest ^ word) * FNV_PRIME; }
    // `record` (its `seq` included) folded into `digest`.
    static void FoldRecord(uint64_t& digest, const TraceRecord& record);
    static uint64_t DigestOf(const std::vector<TraceRecord>& records);
    // A record past the capacity: counted, digested (after the kept ones, at the first) and fed
    // to the sink, numbered.
    [[gnu::noinline]] void AppendPastCapacity(const TraceRecord& record, uint64_t seq);

    // Room for a short boot's accesses from the start; a default boot (about 13,000) regrows it,
    // and a board that is reset keeps the grown storage.
    static constexpr uint64_t RESERVED_RECORDS = 2048;

    uint64_t builtCapacity_;
    uint64_t capacity_;
    uint64_t count_ = 0;
    uint64_t digest_ = FNV_OFFSET_BASIS; // of every record, once one passed the capacity
    std::vector<TraceRecord> records_;
    Sink sink_;
};

} // namespace vboard
