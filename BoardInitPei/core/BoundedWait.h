// Every hardware wait of the module is one bounded polling loop: at most `Attempts` tries, with
// a stall of `StallUs` microseconds after each try that did not finish (none when 0). The bound
// of each wait is named where the wait is chosen, beside the register it polls. A wait that
// checks a value it already holds and stalls before each new read (the TCO run, the HECI busy
// bit) keeps that order by making the stall part of its attempt, with a bound of StallUs 0.
#pragma once

#include "core/TscTimeBase.h"

// Marks a function that holds one of the module's waits: it stays a function of its own on every
// build. The virtual board names a wait by the function that polls, and the host build's and the
// image's compilers would otherwise inline different ones into their callers.
#define BOUNDED_WAIT_FUNCTION [[gnu::noinline]]

// Written after an attempt's parameter list, `[&]() WAIT_ATTEMPT { ... }`: the attempt is inlined
// into the function that holds the wait, so that its accesses are that function's on every build.
#define WAIT_ATTEMPT __attribute__((always_inline))

struct WaitBound {
    uint32_t Attempts;
    uint32_t StallUs;
};

// Calls `attempt` until it returns true or the bound runs out; true when it finished. `attempt`
// makes the accesses of one try, in their order, including any clearing between tries.
template <typename Attempt>
[[nodiscard, gnu::always_inline]] inline bool PollUntil(WaitBound bound, Attempt&& attempt) {
    for (uint32_t tries = 0; tries < bound.Attempts; ++tries) {
        if (attempt()) {
            return true;
        }
        if (bound.StallUs != 0) {
            (void)StallMicroseconds(bound.StallUs); // the stall's own result is its argument
        }
    }
    return false;
}
