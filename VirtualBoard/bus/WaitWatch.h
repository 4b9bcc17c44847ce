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
#pragma once

#include "bus/Trace.h"

#include <array>
#include <cstdint>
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
    void Observe(const TraceRecord& record, uint64_t endNs, uint32_t caller);

    // The waits found so far, in the order they began; a run still going is `Unfinished`.
    std::vector<ObservedWait> Waits() const;

private:
    // One step of a pattern: an access (kind, direction, width and address in `key`, with the
    // value), or a whole stall (every TSC read in a row).
    struct Step {
        uint64_t key = 0;
        uint64_t value = 0;
        uint64_t startNs = 0;
        uint32_t caller = 0;
        bool operator==(const Step& other) const {
            return key == other.key && value == other.value;
        }
    };
    static constexpr unsigned HISTORY = 2 * MAX_WAIT_PATTERN; // power of two

    const Step& Back(unsigned distance) const {
        return history_[(steps_ - 1 - distance) % HISTORY];
    }
    void Push(const Step& step);
    void StartRunIfRepeating(uint64_t endNs);
    void EndRun(const Step& breaking, uint64_t endNs);
    void RecountStreaks();
    ObservedWait Current(WaitOutcome outcome) const;

    std::array<Step, HISTORY> history_{};
    uint64_t steps_ = 0;
    bool lastWasStall_ = false;
    // streaks_[p]: how many steps in a row, up to the last, equal the step p before them.
    std::array<uint64_t, MAX_WAIT_PATTERN + 1> streaks_{};

    // The run in progress, when period_ is not 0.
    unsigned period_ = 0;
    uint64_t runSteps_ = 0;
    uint64_t runStartNs_ = 0;
    uint64_t runEndNs_ = 0;
    uint32_t runCaller_ = 0;

    std::vector<ObservedWait> waits_;
};

} // namespace vboard
