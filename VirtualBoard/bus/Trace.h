// The access trace: every hardware access the module makes, in order.
//
// Bounded waits on a stuck device can make millions of accesses, so the trace keeps the first
// `capacity` records in memory and only counts and digests the rest; a sink (the --trace file)
// still sees every record.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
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

    explicit Trace(uint64_t capacity = 4'000'000) : capacity_(capacity) {
        records_.reserve(static_cast<size_t>(std::min(capacity_, RESERVED_RECORDS)));
    }

    // Numbers the record, keeps it (while below capacity), feeds the sink and the digest.
    void Append(TraceRecord record);
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    // Keeps at most `capacity` records from now on (those kept already stay): a caller that
    // looks at every record through a sink needs none kept.
    void SetCapacity(uint64_t capacity) { capacity_ = capacity; }

    const std::vector<TraceRecord>& Records() const { return records_; }
    uint64_t Count() const { return count_; }
    bool Truncated() const { return count_ > records_.size(); }
    // FNV-1a over every record's fields, a 64-bit word at a time: equal digests mean equal
    // traces, kept or not.
    uint64_t Digest() const { return digest_; }

private:
    // Room for a default boot's accesses (about 1,800) from the start, without regrowing.
    static constexpr uint64_t RESERVED_RECORDS = 2048;

    uint64_t capacity_;
    uint64_t count_ = 0;
    uint64_t digest_ = 0xcbf29ce484222325ull;
    std::vector<TraceRecord> records_;
    Sink sink_;
};

} // namespace vboard
