/*
 * Turns a boot record into a flat list of what was missing, each entry a kind, a name and a
 * readable detail. ObserveDegraded passes one vector through five helpers; each reads its own part
 * of the record and appends, so the order of the calls is the order of the list. The record is
 * only read. The small text functions before them shape the numbers, statuses and GUIDs that the
 * details are built from.
 */
#include "ObserveDegraded.h"

#include "pi/Guids.h"
#include "scenario/PiNames.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace vboard {
namespace {

// The policy PPIs the silicon code after this module reads; the module installs each on every
// boot that runs its main sequence, unless the pool refuses its record or descriptor.
constexpr std::array SILICON_POLICY_PPIS = {
    SILICON_BASE_POLICY_PPI_GUID, PCH_POLICY_PPI_GUID,    CPU_POLICY_PPI_GUID,
    COMPACT_POLICY_PPI_GUID,      MEMORY_POLICY_PPI_GUID, ME_POLICY_PPI_GUID,
};

// Compares the raw bytes, which is the same as comparing the fields as long as Guid has no
// padding.
bool SameGuid(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

// Keeps the silicon policies out of the failed lookups; AddPoliciesNotInstalled judges them by
// what was installed instead.
bool IsSiliconPolicy(const Guid& guid) {
    return std::ranges::any_of(SILICON_POLICY_PPIS,
                               [&](const Guid& policy) { return SameGuid(policy, guid); });
}

// `digits` is a minimum, filled with zeros: Hex(4, 4) gives 0x0004, and a longer value is printed
// in full. A 64-bit value has at most 16 digits, 19 bytes with prefix and terminator, so the
// buffer is large enough while `digits` stays at 21 or below.
std::string Hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string Name(const Guid& guid) {
    const std::string_view name = GuidName(guid);
    return name.empty() ? FormatGuid(guid) : std::string(name);
}

std::string StatusText(StatusCode status) {
    const std::string_view name = StatusName(status);
    return Hex(status, 8) + (name.empty() ? "" : " " + std::string(name));
}

std::string During(const std::string& call) {
    return "in " + call;
}

// Three decimals keep microseconds visible: 2500000 ns gives "2.500 ms".
std::string Milliseconds(uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(ns) / 1e6);
    return text;
}

// Adds an s unless the count is exactly 1, so 0 gives "0 reads" and 1 gives "1 read"; `what` must
// be a noun with a regular plural.
std::string Times(uint64_t count, std::string_view what) {
    return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

// Reports each absent PPI once, however often it was asked for. The first two loops gather the
// GUIDs in order of first failure, those only waited on coming last; the third builds one detail
// for each. A PPI looked up twice and also waited on gets both halves, joined by a semicolon.
void AddAbsentPpis(const BootRecord& record, std::vector<DegradedItem>& items) {
    std::vector<Guid> order;
    const auto listed = [&](const Guid& guid) {
        return std::ranges::any_of(order, [&](const Guid& g) { return SameGuid(g, guid); });
    };
    for (const PpiLookup& lookup : record.requests.lookups) {
        // Each lookup is judged alone, so a PPI that was missing at first and found later is still
        // listed.
        if (lookup.status == STATUS_NOT_FOUND && !IsSiliconPolicy(lookup.guid) &&
            !listed(lookup.guid)) {
            order.push_back(lookup.guid);
        }
    }
    // The silicon-policy filter applies to the lookups only; a policy in this list is kept.
    for (const Guid& guid : record.requests.neverNotified) {
        if (!listed(guid)) {
            order.push_back(guid);
        }
    }
    for (const Guid& guid : order) {
        const auto same = [&](const PpiLookup& l) {
            return l.status == STATUS_NOT_FOUND && SameGuid(l.guid, guid);
        };
        const auto missed = std::ranges::count_if(record.requests.lookups, same);
        std::string detail;
        if (missed > 0) {
            // A count above zero means find_if finds an entry, so `first` can be dereferenced.
            const auto first = std::ranges::find_if(record.requests.lookups, same);
            detail = "looked up " + Times(static_cast<uint64_t>(missed), "time") +
                     ", not found (first " + During(first->during) + ")";
        }
        if (std::ranges::any_of(record.requests.neverNotified,
                                [&](const Guid& g) { return SameGuid(g, guid); })) {
            // The separator is made a std::string because + cannot join two string literals.
            detail += std::string(detail.empty() ? "" : "; ") +
                      "never installed: the module's notification on it never ran";
        }
        items.push_back({DegradedItem::Kind::PpiAbsent, Name(guid), detail});
    }
}

// The number in each name is the 1-based place among all calls of that sort, successful ones
// included: if only the third allocation fails, the entry reads "AllocatePool call 3".
void AddRefusedRequests(const BootRecord& record, std::vector<DegradedItem>& items) {
    const auto& allocations = record.requests.allocations;
    for (size_t i = 0; i < allocations.size(); ++i) {
        if (StatusIsError(allocations[i].status)) {
            items.push_back(
                {DegradedItem::Kind::AllocationFailed, "AllocatePool call " + std::to_string(i + 1),
                 Times(allocations[i].size, "byte") + ": " + StatusText(allocations[i].status) +
                     ", " + During(allocations[i].during)});
        }
    }
    const auto& hobs = record.requests.hobs;
    for (size_t i = 0; i < hobs.size(); ++i) {
        if (StatusIsError(hobs[i].status)) {
            items.push_back(
                {DegradedItem::Kind::HobFailed, "CreateHob call " + std::to_string(i + 1),
                 "type " + Hex(hobs[i].type, 4) + ", " + Times(hobs[i].length, "byte") + ": " +
                     StatusText(hobs[i].status) + ", " + During(hobs[i].during)});
        }
    }
}

void AddPoliciesNotInstalled(const BootRecord& record, std::vector<DegradedItem>& items) {
    for (const Guid& policy : SILICON_POLICY_PPIS) {
        // The GUID alone is not enough: a policy PPI that something other than the module
        // installed does not count.
        const bool installed = std::ranges::any_of(record.ppis, [&](const PpiRecord& ppi) {
            return ppi.installedByModule && SameGuid(ppi.guid, policy);
        });
        if (!installed) {
            items.push_back({DegradedItem::Kind::NotInstalled, Name(policy),
                             "not installed: the silicon code goes without this policy"});
        }
    }
}

// Gives one item for each unclaimed range, with both directions in it: 3 reads and 1 write become
// "3 reads answered all ones, 1 write went nowhere".
void AddAbsentDevices(const BootRecord& record, std::vector<DegradedItem>& items) {
    for (const UnclaimedAccesses& device : record.unclaimed) {
        std::string detail;
        if (device.reads > 0) {
            detail = Times(device.reads, "read") + " answered all ones";
        }
        if (device.writes > 0) {
            detail += std::string(detail.empty() ? "" : ", ") + Times(device.writes, "write") +
                      " went nowhere";
        }
        items.push_back({DegradedItem::Kind::DeviceAbsent, device.device, detail});
    }
}

void AddWaitsRanOut(const BootRecord& record, std::vector<DegradedItem>& items) {
    // RDRAND makes no access the bus traces, so its retries are no wait the bus can see: the
    // processor counts the attempts that delivered nothing.
    if (record.rdrandsFailed > 0) {
        items.push_back({DegradedItem::Kind::WaitRanOut, "RDRAND",
                         Times(record.rdrandsFailed, "attempt") + " delivered no random number"});
    }
    for (const WaitRecord& wait : record.waits) {
        // A wait that ended as Done cost the boot nothing; the outcomes left are a wait that ran
        // out and one the end of the boot cut short.
        if (wait.outcome == WaitOutcome::Done) {
            continue;
        }
        items.push_back({DegradedItem::Kind::WaitRanOut,
                         wait.function.empty() ? "(not module code)" : wait.function,
                         std::string(wait.outcome == WaitOutcome::RanOut
                                         ? "ran out"
                                         : "was still polling when the boot ended") +
                             " after " + Times(wait.attempts, "attempt") + ", " +
                             Milliseconds(wait.virtualNs) + " of virtual time"});
    }
}

} // namespace

// With no default case, a compiler that checks enum switches can warn when a new kind has no text;
// the "?" only answers values outside the listed kinds.
std::string_view DegradedKindText(DegradedItem::Kind kind) {
    switch (kind) {
    case DegradedItem::Kind::PpiAbsent:
        return "PPI absent";
    case DegradedItem::Kind::AllocationFailed:
        return "allocation failed";
    case DegradedItem::Kind::HobFailed:
        return "HOB failed";
    case DegradedItem::Kind::NotInstalled:
        return "policy not installed";
    case DegradedItem::Kind::DeviceAbsent:
        return "device absent";
    case DegradedItem::Kind::WaitRanOut:
        return "wait ran out";
    }
    return "?";
}

std::string UnclaimedDeviceName(const UnclaimedRange& range) {
    if (range.kind == AccessKind::Io) {
        return "I/O port " + Hex(range.base, 4);
    }
    // One unsigned comparison checks both ends: a base below the window wraps to a huge number and
    // fails it too.
    if (range.base - PCI_EXPRESS_WINDOW_BASE < PCI_EXPRESS_WINDOW_SIZE) {
        // Above the 12-bit register offset come three bits of function, five of device and then
        // the bus: offset 0xFC000 gives bus 00, device 1F, function 4.
        const uint32_t offset = range.base - PCI_EXPRESS_WINDOW_BASE;
        char text[24];
        std::snprintf(text, sizeof text, "PCI %02X:%02X.%u", offset >> 20, (offset >> 15) & 0x1F,
                      (offset >> 12) & 7);
        return text;
    }
    if (range.base - SIDEBAND_WINDOW_BASE < SIDEBAND_WINDOW_SIZE) {
        // Each port id covers 64 KiB of the window, so offset 0xAF0000 names port 0xAF.
        return "sideband port " + Hex((range.base - SIDEBAND_WINDOW_BASE) >> 16, 2);
    }
    return "memory " + Hex(range.base, 8);
}

// Moving one of these calls changes the order of the list that the header promises.
std::vector<DegradedItem> ObserveDegraded(const BootRecord& record) {
    std::vector<DegradedItem> items;
    AddAbsentPpis(record, items);
    AddRefusedRequests(record, items);
    AddPoliciesNotInstalled(record, items);
    AddAbsentDevices(record, items);
    AddWaitsRanOut(record, items);
    return items;
}

} // namespace vboard
