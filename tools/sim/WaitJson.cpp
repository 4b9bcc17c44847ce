/*
 * Builds a JSON array with one object per recorded wait, keeping the record's order, and an empty
 * array when there are none.
 */
#include "WaitJson.h"

#include "JsonForms.h"

namespace sim {

using vboard::BootRecord;
using vboard::WaitOutcome;
using vboard::WaitRecord;

namespace {

std::string_view OutcomeName(WaitOutcome outcome) {
    switch (outcome) {
    case WaitOutcome::RanOut:
        return "ran_out";
    case WaitOutcome::Done:
        return "done";
    case WaitOutcome::Unfinished:
        return "unfinished";
    }
    return "?";
}

} // namespace

Json WaitsJson(const BootRecord& boot) {
    Json waits = Json::array();
    for (const WaitRecord& wait : boot.waits) {
        // Both branches are Json so that the conditional has one type; an empty function name
        // becomes null rather than "".
        waits.push_back({{"function", wait.function.empty() ? Json(nullptr) : Json(wait.function)},
                         {"attempts", wait.attempts},
                         {"virtual_ns", wait.virtualNs},
                         {"outcome", OutcomeName(wait.outcome)}});
    }
    return waits;
}

} // namespace sim
