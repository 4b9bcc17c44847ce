/*
 * Holds the table of known records and reads them out of a finished boot. The HOB layouts are
 * declared here; the policy layouts come from other sources and are merged and sorted once, on
 * first use, into one list that KnownRecords hands out. A caller takes a layout from that list,
 * gets a copy of the published bytes from FindRecord, and decodes single elements of it with
 * FieldValue. Both report absence as nullopt, so a record or value that is not there stays
 * distinct from a zero.
 */
#include "Records.h"

#include "MemoryPolicyRecord.h"

#include "identification/ConsoleInfo.h"
#include "identification/PlatformInfo.h"
#include "pch/TcoTimeoutHob.h"
#include "pi/Guids.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace sim {

using vboard::BootRecord;

namespace {

// Offsets and widths come from the struct declaration, so they follow a change of layout there;
// the order of the entries is the order of the rows in a report.
constexpr RecordField PLATFORM_INFO_FIELDS[] = {
    RECORD_FIELD(PlatformInfo, Revision),  RECORD_FIELD(PlatformInfo, PlatformFlavor),
    RECORD_FIELD(PlatformInfo, BoardId),   RECORD_FIELD(PlatformInfo, BoardRev),
    RECORD_FIELD(PlatformInfo, BoardType), RECORD_FIELD(PlatformInfo, BoardIdPending),
    RECORD_FIELD(PlatformInfo, Reserved7), RECORD_FIELD(PlatformInfo, BoardSku),
    RECORD_FIELD(PlatformInfo, Reserved9),
};

constexpr RecordField CONSOLE_INFO_FIELDS[] = {
    RECORD_FIELD(ConsoleInfo, ConsoleKind),        RECORD_FIELD(ConsoleInfo, ConsoleTypeGuid),
    RECORD_FIELD(ConsoleInfo, ConsolePortValue),   RECORD_FIELD(ConsoleInfo, ConsoleParameter22),
    RECORD_FIELD(ConsoleInfo, ConsolePresent),     RECORD_FIELD(ConsoleInfo, Reserved25),
    RECORD_FIELD(ConsoleInfo, Reserved26),         RECORD_FIELD(ConsoleInfo, ConsoleParameter28),
    RECORD_FIELD(ConsoleInfo, ConsoleParameter32),
};

// The reserved bytes are not written by the module, so they are not shown.
constexpr RecordField TCO_TIMEOUT_FIELDS[] = {
    RECORD_FIELD(TcoTimeoutHobData, SecondTimeoutStatus),
};

constexpr std::array HOB_RECORDS = {
    RecordLayout{"PlatformInfo", PLATFORM_INFO_HOB_GUID, sizeof(PlatformInfo),
                 PLATFORM_INFO_FIELDS},
    RecordLayout{"ConsoleInfo", CONSOLE_INFO_HOB_GUID, sizeof(ConsoleInfo), CONSOLE_INFO_FIELDS},
    RecordLayout{"TcoTimeoutHob", TCO_TIMEOUT_HOB_GUID, sizeof(TcoTimeoutHobData),
                 TCO_TIMEOUT_FIELDS},
};

// The policy PPIs in the order the module installs them.
constexpr std::array POLICY_INSTALL_ORDER = {
    SILICON_BASE_POLICY_PPI_GUID, PCH_POLICY_PPI_GUID,    CPU_POLICY_PPI_GUID,
    COMPACT_POLICY_PPI_GUID,      MEMORY_POLICY_PPI_GUID, ME_POLICY_PPI_GUID,
};

// A policy record's place in the report: its PPI's install position, a linked record right
// after the record that points to it.
size_t PolicyRank(const RecordLayout& layout) {
    // Doubling the position leaves a free odd rank behind each PPI for its linked records. The
    // memory policy is at position 4, so it ranks 8, a record linked from it 9, and the ME policy
    // 10. A GUID missing from the install order ends at position 6 and ranks 12 or 13, after all
    // the listed ones.
    size_t position = 0;
    while (position < POLICY_INSTALL_ORDER.size() &&
           !SameGuid(POLICY_INSTALL_ORDER[position], layout.guid)) {
        ++position;
    }
    return 2 * position + (layout.source == RecordSource::Linked ? 1 : 0);
}

// HOBs first, then the policy PPIs in their install order.
const std::vector<RecordLayout>& AllRecords() {
    // Built once and never changed afterwards, so the span from KnownRecords stays valid and a
    // layout keeps its address between calls.
    static const std::vector<RecordLayout> records = [] {
        std::vector<RecordLayout> policies;
        for (const auto group : {PolicyRecords(), CpuMePolicyRecords()}) {
            policies.insert(policies.end(), group.begin(), group.end());
        }
        policies.push_back(MemoryPolicyLayout());
        // Records linked from the same PPI have equal ranks; the stable sort keeps them in the
        // order their tables list them.
        std::stable_sort(policies.begin(), policies.end(),
                         [](const RecordLayout& a, const RecordLayout& b) {
                             return PolicyRank(a) < PolicyRank(b);
                         });
        std::vector<RecordLayout> all(HOB_RECORDS.begin(), HOB_RECORDS.end());
        all.insert(all.end(), policies.begin(), policies.end());
        return all;
    }();
    return records;
}

} // namespace

std::span<const RecordLayout> KnownRecords() {
    return AllRecords();
}

bool SameGuid(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

std::optional<std::vector<uint8_t>> FindRecord(const BootRecord& boot, const RecordLayout& layout) {
    const auto first = [&](const std::vector<uint8_t>& data) {
        // Data longer than the layout is cut to its size. Shorter data is returned as it is, and
        // the caller can tell by comparing the sizes.
        return std::vector<uint8_t>(data.begin(),
                                    data.begin() + std::min<size_t>(data.size(), layout.size));
    };
    switch (layout.source) {
    case RecordSource::Linked:
        for (const auto& linked : boot.linkedData) {
            // The owner alone is not enough to pick a linked record, since one policy record can
            // hold several pointers; the pointer's offset tells them apart.
            if (!linked.data.empty() && linked.pointerOffset == layout.pointerOffset &&
                SameGuid(linked.owner, layout.guid)) {
                return first(linked.data);
            }
        }
        break;
    case RecordSource::Ppi:
        for (const auto& ppi : boot.ppiData) {
            if (!ppi.data.empty() && SameGuid(ppi.guid, layout.guid)) {
                return first(ppi.data);
            }
        }
        break;
    case RecordSource::GuidHob:
        for (const auto& hob : boot.hobs) {
            // HOBs without a GUID are passed over before the comparison reads it. Unlike the two
            // cases above, a match with no data counts as found and gives an empty vector.
            if (hob.guid && SameGuid(*hob.guid, layout.guid)) {
                return first(hob.data);
            }
        }
        break;
    }
    return std::nullopt;
}

std::optional<uint64_t> FieldValue(std::span<const uint8_t> bytes, const RecordField& field,
                                   uint32_t index) {
    const uint32_t offset = field.ElementOffset(index);
    if (index >= field.count || offset + field.width > bytes.size() ||
        field.width > sizeof(uint64_t)) {
        return std::nullopt;
    }
    uint64_t value = 0;
    // Starts at the highest byte because the record is little-endian: 25 b8 00 02 builds up as
    // 0x02, 0x0200, 0x0200B8, 0x0200B825.
    for (uint32_t i = field.width; i-- > 0;) {
        value = value << 8 | bytes[offset + i];
    }
    return value;
}

} // namespace sim
