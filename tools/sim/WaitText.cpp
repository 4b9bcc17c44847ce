/*
 * Prints the recorded waits as a heading and one indented line each, with WaitOutcomeText
 * supplying the wording for how a wait ended.
 */
#include "WaitText.h"

#include "TextForms.h"

#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::MIN_WAIT_ATTEMPTS;
using vboard::WaitOutcome;
using vboard::WaitRecord;

std::string_view WaitOutcomeText(WaitOutcome outcome) {
    switch (outcome) {
    case WaitOutcome::RanOut:
        return "ran out";
    case WaitOutcome::Done:
        return "done";
    case WaitOutcome::Unfinished:
        return "unfinished";
    }
    return "?";
}

void WaitsSection(std::ostream& out, const BootRecord& boot) {
    if (boot.waits.empty()) {
        out << "Waits: none\n";
        return;
    }
    // The threshold is printed because shorter polling runs are not listed.
    out << "Waits (" << boot.waits.size() << ", polling runs of " << MIN_WAIT_ATTEMPTS
        << " attempts or more, in boot order)\n";
    for (const WaitRecord& wait : boot.waits) {
        // The first time is how long the wait lasted, the second the point in the boot where it
        // began.
        out << INDENT << (wait.function.empty() ? "(not module code)" : wait.function) << ": "
            << WaitOutcomeText(wait.outcome) << " after " << wait.attempts << " attempts, "
            << Milliseconds(wait.virtualNs) << " of virtual time from "
            << Milliseconds(wait.startNs) << '\n';
    }
}

} // namespace sim
