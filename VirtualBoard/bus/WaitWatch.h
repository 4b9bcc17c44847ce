// Finds the module's bounded waits in its access stream. The module keeps no log and cannot tell
// the board that it waits, but a wait shows on the bus as a polling run: the same short pattern
// of accesses, repeated, with at least one read in it that keeps returning the same value. The
// pattern may hold writes (status cleared between tries) and the stall between tries, which
// shows as TSC reads; a stretch of consecutive TSC reads counts as one step of the pattern,
// however many reads the stall took.
//
// The run ends at the first access that breaks the pattern. It is `Done` when that access is a
// read of a location the pattern reads, returning another value (the state the module waited
// for, or an error it watches for, came), and it `RanOut` otherwise: the module stopped polling
// with nothing changed. A run still going when the boot ended is `Unfinished`.
//
// Only runs of at least MIN_WAIT_ATTEMPTS tries are waits: code that reads one register a few
// times in a row is not waiting. Both backends feed the same accesses in the same order, so they
// find the same waits; only the code address that names a wait differs between them.
//
// Every access of the module passes here, so the common cases are kept short: a step is kept as
// two 32-bit digests (of the access, and of the access with its value) and its start, a step of
// a run in progress is one comparison of digests, and a read is checked against the last
// MAX_WAIT_PATTERN steps by their 8-bit prints, packed in two words, before anything else. Two
// different steps share a digest with a chance of one in four billion: as good as exact.
#pragma once

#include "bus/Trace.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vboard {

// Fewer tries than this are not reported as a wait. Far below any bound the module chooses
// (its smallest, the TCO run-out poll, allows 150 tries), far above the handful of identical
// reads ordinary code makes.
inline constexpr uint64_t MIN_WAIT_ATTEMPTS = 32;
// The longest pattern one try of a wait may make, in steps (a stall is one step).
inline constexpr unsigned MAX_WAIT_PATTERN = 8;

enum class WaitOutcome : uint8_t { RanOut, Done, Unfinished };

struct ObservedWait {
    uint32_t caller = 0;    // code address of the call that made the run's last polling read
    uint64_t attempts = 0;  // tries: repetitions of the pattern, a partial last one included
    uint64_t startNs = 0;   // virtual time at the run's first access
    uint64_t virtualNs = 0; // from its first access to the end of its last one
    WaitOutcome outcome = WaitOutcome::RanOut;
};

class WaitWatch {
public:
    // One access of the module, in bus order: `endNs` is the virtual time when it finished,
    // `caller` the code address of the module call that made it (reads only; 0 where unknown).
    [[gnu::always_inline]] void Observe(const TraceRecord& record, uint64_t endNs,
                                        uint32_t caller) {
        const bool stall = record.kind == AccessKind::Tsc;
        if (stall && lastWasStall_) {
            // The stall goes on: it stays one step, in the run too when the run holds it.
            if (period_ != 0) {
                runEndNs_ = endNs;
            }
            return;
        }
        lastWasStall_ = stall;
        const bool read = !stall && record.dir == AccessDir::Read;
        const Step step = stall ? Step{STALL_DIGEST, STALL_DIGEST} : StepOf(record);
        if (period_ != 0) {
            // A wait goes on: one comparison with the step a pattern before.
            if (step.digest == digests_[Slot(period_ - 1)]) {
                Push(step, PrintOf(step, read), read, record.timeNs, caller);
                ++runSteps_;
                runEndNs_ = endNs;
                if (read) {
                    runCaller_ = caller;
                }
                return;
            }
            EndRun(step, read, endNs, caller);
        }
        const uint8_t print = PrintOf(step, read);
        const bool candidates = read && HasEqualPrint(print);
        Push(step, print, read, record.timeNs, caller);
        if (candidates) {
            StartRunIfRepeating(print, endNs); // a read like one of the last steps
        }
    }

    // The waits found so far, in the order they began; a run still going is `Unfinished`.
    std::vector<ObservedWait> Waits() const;

private:
    // A step of a pattern, an access or a whole stall (every TSC read in a row), as digests:
    // `access` of where it went (address, kind, direction, width, whether a model claimed
    // it), `digest` of that and its value. In 32-bit arithmetic: the host programs are i686.
    struct Step {
        uint32_t access;
        uint32_t digest;
    };
    static constexpr uint32_t STALL_DIGEST = 0x5A11u;
    static constexpr unsigned HISTORY = 2 * MAX_WAIT_PATTERN; // a power of two
    static constexpr uint8_t READ_PRINT = 0x80;

    static Step StepOf(const TraceRecord& record) {
        static_assert(offsetof(TraceRecord, dir) == offsetof(TraceRecord, kind) + 1 &&
                      offsetof(TraceRecord, width) == offsetof(TraceRecord, kind) + 2 &&
                      offsetof(TraceRecord, unclaimed) == offsetof(TraceRecord, kind) + 3);
        uint32_t shape; // kind, direction, width and claim as they lie in the record
        std::memcpy(&shape, &record.kind, sizeof shape);
        const uint32_t access = (record.address * 0x9E3779B1u ^ shape) * 0x85EBCA77u;
        const uint32_t value = (static_cast<uint32_t>(record.value) ^
                                static_cast<uint32_t>(record.value >> 32) * 0xC2B2AE3Du) *
                               0x27D4EB2Fu;
        return {access, access ^ (value ^ value >> 15)};
    }
    // Equal steps have equal prints; only a read's has the top bit set.
    static uint8_t PrintOf(const Step& step, bool read) {
        return static_cast<uint8_t>((step.digest >> 24 & 0x7F) | (read ? READ_PRINT : 0));
    }
    // Whether one of the last MAX_WAIT_PATTERN steps has `print`: whether a byte of the prints
    // is zero once `print` is taken from each.
    bool HasEqualPrint(uint8_t print) const {
        const uint32_t broadcast = print * 0x01010101u;
        const auto anyZero = [](uint32_t word) {
            return ((word - 0x01010101u) & ~word & 0x80808080u) != 0;
        };
        return anyZero(lowPrints_ ^ broadcast) || anyZero(highPrints_ ^ broadcast);
    }

    void Push(const Step& step, uint8_t print, bool read, uint64_t startNs, uint32_t caller) {
        const unsigned slot = steps_ % HISTORY;
        digests_[slot] = step.digest;
        accesses_[slot] = step.access;
        starts_[slot] = startNs;
        ++steps_;
        highPrints_ = highPrints_ << 8 | lowPrints_ >> 24;
        lowPrints_ = lowPrints_ << 8 | print;
        if (read) {
            lastReadCaller_ = caller;
        }
    }
    unsigned Slot(unsigned distance) const { return (steps_ - 1 - distance) % HISTORY; }
    bool Same(unsigned distance, unsigned other) const {
        return digests_[Slot(distance)] == digests_[Slot(other)];
    }

    void StartRunIfRepeating(uint8_t print, uint64_t endNs);
    void EndRun(const Step& breaking, bool read, uint64_t endNs, uint32_t caller);
    unsigned Streak(unsigned period) const;
    ObservedWait Current(WaitOutcome outcome) const;

    // The last steps. A slot never written holds digest 0: like a step only by that chance.
    std::array<uint32_t, HISTORY> digests_{};
    std::array<uint32_t, HISTORY> accesses_{};
    std::array<uint64_t, HISTORY> starts_{};
    uint32_t steps_ = 0; // steps so far, modulo 2^32: only its low bits index the history
    // The prints of the last MAX_WAIT_PATTERN steps: the last four in `lowPrints_`, the last
    // one in its low byte, the four before in `highPrints_`.
    uint32_t lowPrints_ = 0;
    uint32_t highPrints_ = 0;
    bool lastWasStall_ = false;
    uint32_t lastReadCaller_ = 0; // the code that made the last read

    // The run in progress, when period_ is not 0.
    unsigned period_ = 0;
    uint64_t runSteps_ = 0;
    uint64_t runStartNs_ = 0;
    uint64_t runEndNs_ = 0;
    uint32_t runCaller_ = 0;

    std::vector<ObservedWait> waits_;
};

} // namespace vboard
