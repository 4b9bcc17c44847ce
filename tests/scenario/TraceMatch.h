// Finding expected accesses in a trace, in order, with anything in between.
#pragma once

#include "bus/Trace.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// Accesses a test expects are written as patterns and looked for in a recorded trace. The small
// builders at the end fix the kind and direction of a pattern, and one comparison decides whether
// a record fits it. Two searches use that comparison: one walks the patterns in order and reports
// where each was met, the other counts the fitting records wherever they stand.
struct Access {
    vboard::AccessKind kind;
    vboard::AccessDir dir;
    unsigned width;
    uint32_t address;
    std::optional<uint64_t> value; // unset: any value
};

// Width must agree as well as address: a 16-bit write at 0x80 does not match an 8-bit pattern for
// 0x80.
inline bool Matches(const vboard::TraceRecord& record, const Access& access) {
    return record.kind == access.kind && record.dir == access.dir && record.width == access.width &&
           record.address == access.address && (!access.value || record.value == *access.value);
}

// The index in `trace` of each expected access, matched in order; nothing for one that is missing.
inline std::vector<std::optional<size_t>> FindInOrder(const std::vector<vboard::TraceRecord>& trace,
                                                      const std::vector<Access>& expected) {
    std::vector<std::optional<size_t>> found;
    // Moves only past a match, so no record serves two expectations and a missing one uses up
    // nothing: expecting A, B, C in the trace A, C gives 0, nothing, 1.
    size_t next = 0;
    for (const Access& access : expected) {
        std::optional<size_t> at;
        for (size_t index = next; index < trace.size(); ++index) {
            if (Matches(trace[index], access)) {
                at = index;
                next = index + 1;
                break;
            }
        }
        // Pushed even when empty, so that result i belongs to expected[i].
        found.push_back(at);
    }
    return found;
}

inline size_t CountMatching(const std::vector<vboard::TraceRecord>& trace, const Access& access) {
    size_t count = 0;
    for (const vboard::TraceRecord& record : trace) {
        count += Matches(record, access) ? 1 : 0;
    }
    return count;
}

inline Access IoWrite(unsigned width, uint32_t port, std::optional<uint64_t> value = {}) {
    return {vboard::AccessKind::Io, vboard::AccessDir::Write, width, port, value};
}
inline Access IoRead(unsigned width, uint32_t port) {
    return {vboard::AccessKind::Io, vboard::AccessDir::Read, width, port, {}};
}
inline Access MemWrite(unsigned width, uint32_t address, std::optional<uint64_t> value = {}) {
    return {vboard::AccessKind::Mem, vboard::AccessDir::Write, width, address, value};
}
inline Access MemRead(unsigned width, uint32_t address) {
    return {vboard::AccessKind::Mem, vboard::AccessDir::Read, width, address, {}};
}
