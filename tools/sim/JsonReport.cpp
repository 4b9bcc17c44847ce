/*
 * Turns a finished BootRecord into one JSON object and writes it as indented text. A constant
 * table pairs each key with a builder function, and JsonReport walks it from top to bottom, so the
 * table alone sets which members exist and in what order. Builders only read the record and share
 * no state; some are defined here, the others come from the included headers. A new member needs a
 * builder and a table row.
 */
#include "JsonReport.h"

#include "AuditJson.h"
#include "BoardJson.h"
#include "DefaultStoreJson.h"
#include "DegradedJson.h"
#include "GpioJson.h"
#include "HobJson.h"
#include "JsonForms.h"
#include "MemoryInitJson.h"
#include "MemoryJson.h"
#include "PchJson.h"
#include "Records.h"
#include "TextForms.h"
#include "WaitJson.h"
#include "scenario/PiNames.h"

#include <string_view>

namespace sim {

using vboard::BootRecord;
using vboard::CacheRequest;
using vboard::FormatGuid;
using vboard::GuidName;

namespace {

// Both statuses are optional in the record. A missing one prints as null, so the two keys are
// present in every report.
Json Status(const BootRecord& boot) {
    return {{"entry", OrNull(boot.entryStatus)},
            {"main_sequence", OrNull(boot.mainSequenceStatus)}};
}

Json PostCodes(const BootRecord& boot) {
    return boot.postCodes;
}

Json Ppis(const BootRecord& boot) {
    Json ppis = Json::array();
    for (const auto& ppi : boot.ppis) {
        Json entry = {{"guid", FormatGuid(ppi.guid)}};
        // An unnamed GUID gets no "name" key at all, unlike the optional values elsewhere that
        // print null, so a reader has to test for the key.
        if (const auto name = GuidName(ppi.guid); !name.empty()) {
            entry["name"] = name;
        }
        entry["installed_by"] = ppi.installedByModule ? "module" : "board";
        ppis.push_back(std::move(entry));
    }
    return ppis;
}

Json Hobs(const BootRecord& boot) {
    Json hobs = Json::array();
    for (const auto& hob : boot.hobs) {
        Json entry = {{"type", hob.type}, {"length", hob.length}};
        // Only a HOB that carries a GUID gets the "guid" key, and the name lookup depends on it.
        if (hob.guid) {
            entry["guid"] = FormatGuid(*hob.guid);
            if (const auto name = GuidName(*hob.guid); !name.empty()) {
                entry["name"] = name;
            }
        }
        entry["data"] = HexBytes(hob.data);
        // Runs after the raw fields are in place: the object keeps insertion order, so keys added
        // here print after "data".
        AddDecodedHobFields(entry, hob);
        hobs.push_back(std::move(entry));
    }
    return hobs;
}

// Each known layout gets a key whether or not the boot published it; a record that was not found
// prints null instead of hex.
Json Records(const BootRecord& boot) {
    Json records = Json::object();
    for (const auto& layout : KnownRecords()) {
        const auto bytes = FindRecord(boot, layout);
        records[std::string(layout.name)] = OrNull(bytes, HexBytes);
    }
    return records;
}

Json Pcd(const BootRecord& boot) {
    Json calls = Json::array();
    for (const auto& call : boot.pcd) {
        calls.push_back({{"token", call.token}, {"value", call.value}});
    }
    return calls;
}

Json Reset(const BootRecord& boot) {
    // Without a reset the member is null rather than an empty object, which keeps the key in the
    // report.
    if (!boot.reset) {
        return nullptr;
    }
    return {{"port", boot.reset->port}, {"value", boot.reset->value}};
}

Json ResetsRequested(const BootRecord& boot) {
    Json requests = Json::array();
    for (const auto& request : boot.resetsRequested) {
        requests.push_back({{"type", request.type}});
    }
    return requests;
}

Json CacheRequests(const BootRecord& boot) {
    Json requests = Json::array();
    for (const auto& request : boot.cacheRequests) {
        // Only Set carries a range and a type; the other two operations print their name alone.
        // There is no default case, so a new Op value adds nothing to the array until it gets a
        // case here.
        switch (request.op) {
        case CacheRequest::Op::Reset:
            requests.push_back({{"op", "reset"}});
            break;
        case CacheRequest::Op::Set:
            requests.push_back({{"op", "set"},
                                {"base", request.base},
                                {"length", request.length},
                                {"type", request.type}});
            break;
        case CacheRequest::Op::Activate:
            requests.push_back({{"op", "activate"}});
            break;
        }
    }
    return requests;
}

Json Stats(const BootRecord& boot) {
    return {{"accesses", boot.accesses},
            {"virtual_time_ns", boot.virtualTimeNs},
            {"instructions", OrNull(boot.instructions)},
            {"stack_peak_bytes", OrNull(boot.stackPeakBytes)}};
}

// `build` is a plain function pointer, so a table row can use a named function or a lambda without
// captures, but not one that captures.
struct Member {
    std::string_view key;
    Json (*build)(const BootRecord& boot);
};

// The report's members, in this order.
constexpr Member MEMBERS[] = {
    {"scenario", [](const BootRecord& boot) { return Json(boot.scenario); }},
    {"backend", [](const BootRecord& boot) { return Json(boot.backend); }},
    {"image_base", [](const BootRecord& boot) { return OrNull(boot.imageBase); }},
    {"status", Status},
    {"boot_mode", [](const BootRecord& boot) { return Json(boot.bootMode); }},
    {"post_codes", PostCodes},
    {"ppis", Ppis},
    {"hobs", Hobs},
    {"records", Records},
    {"memory_buffers", MemoryBuffersJson},
    {"memory_init", MemoryInitJson},
    {"pcd", Pcd},
    {"board", BoardJson},
    {"pch", PchJson},
    {"boot_mode_decision", BootModeDecisionJson},
    {"default_store", DefaultStoreJson},
    {"me_functions", MeFunctionsJson},
    {"gpio", GpioJson},
    {"reset", Reset},
    {"resets_requested", ResetsRequested},
    {"cache_requests", CacheRequests},
    {"waits", WaitsJson},
    {"degraded", DegradedJson},
    {"audit", AuditJson},
    {"defects", [](const BootRecord& boot) { return Json(boot.defects); }},
    {"stats", Stats},
};

} // namespace

nlohmann::ordered_json JsonReport(const BootRecord& boot) {
    Json report = Json::object();
    for (const auto& member : MEMBERS) {
        // Assigning through the key appends a new member at the end. A key repeated in the table
        // would overwrite the earlier value in its earlier place, not print twice.
        report[std::string(member.key)] = member.build(boot);
    }
    return report;
}

// The `false` leaves valid UTF-8 unescaped, and `replace` writes U+FFFD for invalid bytes where
// the default handler would throw.
void WriteJsonReport(std::ostream& out, const BootRecord& boot) {
    // Defect texts come from the board; a stray byte must not abort the report.
    out << JsonReport(boot).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
        << '\n';
}

} // namespace sim
