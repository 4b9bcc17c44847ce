// What differs between two boots, as the diff command shows it. Each list keeps the order the
// first boot (or, for what only the second has, the second) met its entries in. Addresses in
// PEI memory are compared where they point, not where each boot's PEI memory happened to lie: a
// record field holding a pool address reads as its pool offset ("pool+0x1A8"), the hand-off HOB's
// memory bounds as offsets from the bottom of PEI memory (compare/BootComparison.h).
#pragma once

#include "BootRecord.h"
#include "bus/Trace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

template <typename T>
struct Change {
    T before;
    T after;
};

struct ListChanges {
    std::vector<std::string> removed; // in the first boot only
    std::vector<std::string> added;   // in the second boot only
    bool Empty() const { return removed.empty() && added.empty(); }
};

struct FieldChange {
    std::string record; // RecordLayout::name
    std::string field;  // "BoardId", "RootPort[3].Options"
    std::string before; // "-" when the record is missing from that boot; "pool+0x1A8" for a
                        // pool address
    std::string after;
};

// Every value the module wrote to one register, in order, in each boot.
struct RegisterChange {
    std::string device;   // DeviceName()
    std::string location; // the port, memory address or MSR index
    std::vector<std::string> before;
    std::vector<std::string> after;
};

struct BootDiff {
    ListChanges ppis;
    ListChanges hobs;
    std::vector<std::string> hobsChanged; // in both, with other data
    std::vector<FieldChange> fields;
    std::vector<RegisterChange> writes; // grouped by device, in order of first write
    std::optional<Change<std::vector<uint16_t>>> postCodes;
    std::optional<Change<BootMode>> bootMode;
    std::optional<Change<std::vector<std::string>>> defects;
    std::optional<Change<uint64_t>> virtualTimeNs;

    bool Empty() const;
};

struct DiffInput {
    const vboard::BootRecord& record;
    const std::vector<vboard::TraceRecord>& trace;
};

BootDiff DiffBoots(const DiffInput& before, const DiffInput& after);

} // namespace sim
