/*
 * Compares two recorded boots with their bus traces and collects what differs into a BootDiff.
 * DiffBoots turns PPIs and HOBs into labels and matches them by count, then compares the data of
 * paired HOBs, the fields of known records, the register writes and a few whole values. Fields and
 * writes are compared as the text the reader will see, so formatting decides what counts as equal.
 * No state is kept between calls, and the result holds copies, so it can outlive both inputs.
 */
#include "BootDiff.h"

#include "DeviceNames.h"
#include "HobText.h"
#include "Records.h"
#include "TextForms.h"
#include "compare/BootComparison.h"
#include "scenario/PiNames.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace sim {
namespace {

std::string GuidLabel(const Guid& guid) {
    const std::string_view name = vboard::GuidName(guid);
    return name.empty() ? vboard::FormatGuid(guid) : std::string(name);
}

// The installer is part of the label, so a PPI installed by the module in one boot and by another
// in the other shows as one entry removed and one added.
std::string PpiLabel(const vboard::PpiRecord& ppi) {
    return GuidLabel(ppi.guid) + (ppi.installedByModule ? "" : " (another module's)");
}

// The data are not part of the label: HOBs that differ only there match in Unmatched and are left
// to ChangedHobs.
std::string HobLabel(const vboard::HobRecord& hob) {
    const std::string_view type = HobTypeName(hob.type);
    std::string label = type.empty() ? Hex(hob.type, 4) : std::string(type);
    return hob.guid ? label + " " + GuidLabel(*hob.guid) : label;
}

// The entries of `a` that `b` lacks and those of `b` that `a` lacks, each counted as often as it
// appears.
ListChanges Unmatched(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    ListChanges changes;
    // Counts the entries of b not yet paired. With a = X, X, Y and b = X, Z, the first X takes the
    // count from 1 to 0, the second X finds 0 and is removed, and Y, absent from the map, starts
    // at 0 and is removed too. Z is then found by the second pass. A mere change of order gives no
    // entry.
    std::map<std::string, int> balance;
    for (const std::string& entry : b) {
        ++balance[entry];
    }
    for (const std::string& entry : a) {
        if (balance[entry]-- <= 0) {
            changes.removed.push_back(entry);
        }
    }
    // The first pass has used up its counts, so the other direction starts from fresh ones and
    // walks b, which keeps the added entries in the second boot's order.
    std::map<std::string, int> left;
    for (const std::string& entry : a) {
        ++left[entry];
    }
    for (const std::string& entry : b) {
        if (left[entry]-- <= 0) {
            changes.added.push_back(entry);
        }
    }
    return changes;
}

template <typename Record, typename Label>
std::vector<std::string> Labels(const std::vector<Record>& records, Label label) {
    std::vector<std::string> labels;
    for (const Record& record : records) {
        labels.push_back(label(record));
    }
    return labels;
}

// HOBs of the same label met the same number of times before, whose data differ once the hand-off
// HOB's memory bounds are read relative to PEI memory (which the host backend places anywhere).
std::vector<std::string> ChangedHobs(const vboard::BootRecord& a, const vboard::BootRecord& b) {
    // Holds pointers into b.hobs, so that list must not change while this function runs.
    std::map<std::string, std::vector<const vboard::HobRecord*>> later;
    for (const vboard::HobRecord& hob : b.hobs) {
        later[HobLabel(hob)].push_back(&hob);
    }
    std::map<std::string, size_t> seen;
    std::vector<std::string> changed;
    for (const vboard::HobRecord& hob : a.hobs) {
        const std::string label = HobLabel(hob);
        // The number of HOBs with this label met earlier in a: the second one is compared with the
        // second of that label in b, whatever lies between them.
        const size_t index = seen[label]++;
        const auto& matches = later[label];
        // A HOB without a partner is skipped here, since Unmatched already lists it as removed.
        if (index < matches.size() &&
            vboard::NormalisedHobData(*matches[index]) != vboard::NormalisedHobData(hob)) {
            // The first of a label carries no number; index 1 reads as "label #2".
            changed.push_back(index == 0 ? label : fmt::format("{} #{}", label, index + 1));
        }
    }
    return changed;
}

// "RootPort[3].Options" for element 3 of "RootPort[].Options"; "Name[3]" for an array member.
std::string ElementName(const RecordField& field, uint32_t index) {
    std::string name(field.name);
    if (field.count == 1) {
        return name;
    }
    const size_t brackets = name.find("[]");
    return brackets == std::string::npos ? fmt::format("{}[{}]", name, index)
                                         : name.replace(brackets, 2, fmt::format("[{}]", index));
}

// A 32-bit value that points into the boot's pool reads as its pool offset, "pool+0x1A8": two
// boots of one scenario place the pool at different addresses (the host backend wherever the
// allocator puts PEI memory), and what a pointer says is where in the pool it points. Any other
// value, null included, reads as it is.
std::string ElementText(const std::vector<uint8_t>& bytes, const RecordField& field, uint32_t index,
                        uint32_t poolBase) {
    if (field.width == RECORD_GUID_WIDTH) {
        const uint32_t offset = field.ElementOffset(index);
        // A missing record arrives as an empty byte list, so this test also covers it and gives
        // "-".
        if (offset + sizeof(Guid) > bytes.size()) {
            return "-";
        }
        Guid guid{};
        // Copied bytewise because the offset need not be aligned for a Guid.
        std::copy_n(bytes.begin() + offset, sizeof(Guid), reinterpret_cast<uint8_t*>(&guid));
        return GuidLabel(guid);
    }
    const std::optional<uint64_t> value = FieldValue(bytes, field, index);
    if (!value) {
        return "-";
    }
    if (field.width == sizeof(uint32_t)) {
        if (const auto offset = vboard::PoolOffset(static_cast<uint32_t>(*value), poolBase)) {
            return fmt::format("pool+0x{:X}", *offset);
        }
    }
    // Two digits for each byte, so a 2-byte field is written with 4.
    return Hex(*value, static_cast<int>(field.width * 2));
}

// A record absent from both boots is skipped. One that a single boot has is still walked field by
// field, with "-" standing for the other side.
void DiffRecordFields(const vboard::BootRecord& a, const vboard::BootRecord& b,
                      std::vector<FieldChange>& out) {
    static const std::vector<uint8_t> NONE;
    for (const RecordLayout& layout : KnownRecords()) {
        const auto x = FindRecord(a, layout);
        const auto y = FindRecord(b, layout);
        if (!x && !y) {
            continue;
        }
        for (const RecordField& field : layout.fields) {
            for (uint32_t index = 0; index < field.count; ++index) {
                // Each side is read against its own pool base: a pointer to 0x11A8 with the pool
                // at 0x1000 and one to 0x51A8 with the pool at 0x5000 both read "pool+0x1A8" and
                // count as equal.
                const std::string before = ElementText(x ? *x : NONE, field, index, a.poolBase);
                const std::string after = ElementText(y ? *y : NONE, field, index, b.poolBase);
                if (before != after) {
                    out.push_back(
                        {std::string(layout.name), ElementName(field, index), before, after});
                }
            }
        }
    }
}

// Reads are left out, as are writes of other access kinds, so a difference only in those does not
// show in the diff.
bool IsRegisterWrite(const vboard::TraceRecord& access) {
    return access.dir == vboard::AccessDir::Write &&
           (access.kind == vboard::AccessKind::Io || access.kind == vboard::AccessKind::Mem ||
            access.kind == vboard::AccessKind::Msr);
}

using WriteKey = std::pair<std::string, std::string>; // device, location

// Every register's written values in order, and the registers in the order of their first write.
void CollectWrites(const std::vector<vboard::TraceRecord>& trace, std::vector<WriteKey>& order,
                   std::map<WriteKey, std::vector<std::string>>& values) {
    for (const vboard::TraceRecord& access : trace) {
        if (!IsRegisterWrite(access)) {
            continue;
        }
        const int digits = access.kind == vboard::AccessKind::Io ? 4 : 8;
        WriteKey key{DeviceName(access), Hex(access.address, digits)};
        // Leaves an existing list alone and tells whether the key is new, so each register enters
        // the order once per trace, at its first write.
        auto [slot, fresh] = values.try_emplace(key);
        if (fresh) {
            order.push_back(key);
        }
        // The width counts bits, four to a hex digit: a 32-bit write asks for 8 digits, an 8-bit
        // one for 2.
        slot->second.push_back(Hex(access.value, access.width / 4));
    }
}

std::vector<RegisterChange> DiffWrites(const std::vector<vboard::TraceRecord>& a,
                                       const std::vector<vboard::TraceRecord>& b) {
    std::vector<WriteKey> order;
    std::map<WriteKey, std::vector<std::string>> before;
    std::map<WriteKey, std::vector<std::string>> after;
    CollectWrites(a, order, before);
    std::vector<WriteKey> laterOrder;
    CollectWrites(b, laterOrder, after);
    // Registers that only the second boot wrote follow all those of the first.
    for (const WriteKey& key : laterOrder) {
        if (!before.contains(key)) {
            order.push_back(key);
        }
    }
    // Grouped by device, each device where its first register was first written.
    std::vector<std::string> devices;
    for (const WriteKey& key : order) {
        if (std::ranges::find(devices, key.first) == devices.end()) {
            devices.push_back(key.first);
        }
    }
    std::vector<RegisterChange> changes;
    for (const std::string& device : devices) {
        for (const WriteKey& key : order) {
            // Indexing creates an empty list for a register one boot never wrote, which then
            // differs from the other's values. Order and repeats count: 1 then 2 is not equal to 2
            // then 1.
            if (key.first != device || before[key] == after[key]) {
                continue;
            }
            changes.push_back({device, key.second, before[key], after[key]});
        }
    }
    return changes;
}

template <typename T>
std::optional<Change<T>> IfChanged(const T& before, const T& after) {
    return before == after ? std::nullopt : std::optional<Change<T>>(Change<T>{before, after});
}

} // namespace

bool BootDiff::Empty() const {
    // Each member of BootDiff has to be tested here; with a new one left out, boots that differ
    // only in it would count as the same.
    return ppis.Empty() && hobs.Empty() && hobsChanged.empty() && fields.empty() &&
           writes.empty() && !postCodes && !bootMode && !defects && !virtualTimeNs;
}

BootDiff DiffBoots(const DiffInput& before, const DiffInput& after) {
    const vboard::BootRecord& a = before.record;
    const vboard::BootRecord& b = after.record;
    BootDiff diff;
    diff.ppis = Unmatched(Labels(a.ppis, PpiLabel), Labels(b.ppis, PpiLabel));
    diff.hobs = Unmatched(Labels(a.hobs, HobLabel), Labels(b.hobs, HobLabel));
    diff.hobsChanged = ChangedHobs(a, b);
    DiffRecordFields(a, b, diff.fields);
    diff.writes = DiffWrites(before.trace, after.trace);
    // From here on values are compared whole, so one differing POST code puts both complete lists
    // into the result.
    diff.postCodes = IfChanged(a.postCodes, b.postCodes);
    diff.bootMode = IfChanged(a.bootMode, b.bootMode);
    diff.defects = IfChanged(a.defects, b.defects);
    diff.virtualTimeNs = IfChanged(a.virtualTimeNs, b.virtualTimeNs);
    return diff;
}

} // namespace sim
