/*
 * Turns the record of a finished boot into one list of labelled events in order of start time.
 * BootTimeline appends the events kind by kind, with small helpers wording the labels and details,
 * and sorts them at the end. The sort is stable, so the order in which the kinds are appended
 * decides which comes first when times are equal. The record is only read.
 */
#include "BootTimeline.h"

#include "Records.h"
#include "TextForms.h"
#include "WaitText.h"
#include "pi/Guids.h"
#include "scenario/PiNames.h"

#include <algorithm>

namespace sim {

using vboard::BootRecord;
using vboard::CallTime;
using vboard::GuidName;
using vboard::NotificationRecord;
using vboard::PpiRecord;
using vboard::StatusName;
using vboard::WaitRecord;

namespace {

std::string NameOf(const Guid& guid) {
    const std::string_view name = GuidName(guid);
    return name.empty() ? vboard::FormatGuid(guid) : std::string(name);
}

std::string ReturnText(const CallTime& time, const std::optional<StatusCode>& status) {
    // A missing end time or a missing status is enough to count the call as not returned.
    if (!time.endNs || !status) {
        return "did not return: the boot ended inside it";
    }
    const std::string_view name = StatusName(*status);
    return "returned " + Hex(*status, 8) + (name.empty() ? "" : " " + std::string(name));
}

// The end is passed on as recorded, so a call that never returned has no end and only its detail
// tells it from a moment.
TimelineEvent CallEvent(const CallTime& time, std::string label,
                        const std::optional<StatusCode>& status) {
    return {time.startNs, time.endNs, TimelineLane::Call, std::move(label),
            ReturnText(time, status)};
}

std::string NotificationLabel(const NotificationRecord& notification) {
    const std::string on = "notification on " + NameOf(notification.guid);
    // The GUID alone decides, so each notification on this PPI is labelled as the main sequence.
    return SameGuid(notification.guid, READ_ONLY_VARIABLE2_PPI_GUID) ? "main sequence (" + on + ")"
                                                                     : on;
}

std::string WaitLabel(const WaitRecord& wait) {
    return "wait in " +
           (wait.function.empty() ? std::string("code outside the module") : wait.function);
}

} // namespace

std::string_view TimelineLaneName(TimelineLane lane) {
    switch (lane) {
    case TimelineLane::Call:
        return "call";
    case TimelineLane::Ppi:
        return "ppi";
    case TimelineLane::Wait:
        return "wait";
    case TimelineLane::PostCode:
        return "post";
    case TimelineLane::Reset:
        return "reset";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new lane lacks a name.
    return "?";
}

std::vector<TimelineEvent> BootTimeline(const BootRecord& boot) {
    std::vector<TimelineEvent> events;
    if (boot.entryTime) {
        events.push_back(CallEvent(*boot.entryTime, "entry point", boot.entryStatus));
    }
    for (const NotificationRecord& notification : boot.notifications) {
        events.push_back(
            CallEvent(notification.time, NotificationLabel(notification), notification.status));
    }
    for (const PpiRecord& ppi : boot.ppis) {
        events.push_back({ppi.installedNs, std::nullopt, TimelineLane::Ppi,
                          "installed " + NameOf(ppi.guid),
                          ppi.installedByModule ? "by the module" : "by the board"});
    }
    for (const WaitRecord& wait : boot.waits) {
        // The record holds a length, not an end: a wait from 1000 ns that cost 500 ns ends at
        // 1500. One that cost nothing is still a span, with equal start and end.
        events.push_back(
            {wait.startNs, wait.startNs + wait.virtualNs, TimelineLane::Wait, WaitLabel(wait),
             std::string(WaitOutcomeText(wait.outcome)) + " after " +
                 std::to_string(wait.attempts) + " attempts, " + Milliseconds(wait.virtualNs)});
    }
    // Codes and times are separate lists paired by position. The loop stops at the shorter one, so
    // with three codes and two times the third code is left out.
    for (size_t i = 0; i < boot.postCodes.size() && i < boot.postCodeTimesNs.size(); ++i) {
        events.push_back({boot.postCodeTimesNs[i], std::nullopt, TimelineLane::PostCode,
                          "POST code " + Hex(boot.postCodes[i], 4), ""});
    }
    // Only the start is passed on, so this is a moment although it stands in the call lane.
    if (boot.memoryInit) {
        events.push_back({boot.memoryInit->startNs, std::nullopt, TimelineLane::Call,
                          "memory-code stand-in began",
                          std::to_string(boot.memoryInit->calls.size()) + " service calls"});
    }
    // Such a request does not end the boot, so there may be several, with later events after them.
    for (const vboard::ResetRequestRecord& request : boot.resetsRequested) {
        events.push_back({request.timeNs, std::nullopt, TimelineLane::Reset,
                          "reset request, type " + std::to_string(request.type),
                          "through the reset-request PPI, which returns on this board: the boot "
                          "went on"});
    }
    // The reset ends the boot, so the boot's final clock value serves as its time. Being appended
    // last, it also stays behind other events of that same time.
    if (boot.reset) {
        events.push_back({boot.virtualTimeNs, std::nullopt, TimelineLane::Reset, "platform reset",
                          Hex(boot.reset->value, 2) + " written to port " +
                              Hex(boot.reset->port, 4) + " ended the boot"});
    }
    // Sorted by start only, so a long call comes before the events inside it. A PPI and a POST
    // code both at 500 ns keep the PPI first.
    std::ranges::stable_sort(events, {}, &TimelineEvent::startNs);
    return events;
}

} // namespace sim
