// Trace lines: one JSON object per access with the contract's member names, and a file that
// receives every record even past the in-memory trace's capacity.
#include "TempPath.h"
#include "TraceFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace sim {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::Trace;
using vboard::TraceRecord;

namespace {

using nlohmann::json;

// Formats one record into an empty string, checks that the only newline is the last character, and
// returns the parsed object. The TraceLine tests all go through here, so each of them also checks
// the line framing; text after the object would make parse throw.
json Line(const TraceRecord& record) {
    std::string line;
    AppendTraceLine(line, record);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    return json::parse(line);
}

TEST(TraceLine, IoWrite) {
    TraceRecord record;
    record.seq = 7;
    record.timeNs = 12000;
    record.kind = AccessKind::Io;
    record.dir = AccessDir::Write;
    record.width = 8;
    record.address = 0x80;
    record.value = 0x40;
    // Comparing the whole object also proves that no further member, such as "unclaimed" or
    // "regs", is written for a plain access.
    EXPECT_EQ(Line(record), (json{{"seq", 7},
                                  {"t_ns", 12000},
                                  {"kind", "io"},
                                  {"dir", "w"},
                                  {"width", 8},
                                  {"addr", 0x80},
                                  {"value", 0x40}}));
}

TEST(TraceLine, UnclaimedReadIsMarked) {
    TraceRecord record;
    record.kind = AccessKind::Mem;
    record.width = 64;
    record.address = 0xFED10000;
    // All 64 bits set checks that the value is written as an unsigned integer; a double would
    // round it up to 2^64.
    record.value = 0xFFFFFFFFFFFFFFFFull;
    record.unclaimed = true;
    const json line = Line(record);
    EXPECT_EQ(line["kind"], "mem");
    // The direction was not set above, so this also relies on a fresh record being a read.
    EXPECT_EQ(line["dir"], "r");
    EXPECT_EQ(line["addr"].get<uint64_t>(), 0xFED10000u);
    EXPECT_EQ(line["value"].get<uint64_t>(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(line["unclaimed"], true);
    EXPECT_FALSE(line.contains("regs"));
}

TEST(TraceLine, CpuidCarriesItsRegisters) {
    TraceRecord record;
    record.kind = AccessKind::Cpuid;
    record.width = 32;
    record.address = 1;
    record.value = 0x906EA;
    record.cpuid = {0x906EA, 0x100800, 0x7FFAFBBF, 0xBFEBFBFF};
    const json line = Line(record);
    EXPECT_EQ(line["kind"], "cpuid");
    // The array must keep the order of the record's registers, and the first of them equals the
    // value set above.
    EXPECT_EQ(line["regs"], (json{0x906EA, 0x100800, 0x7FFAFBBF, 0xBFEBFBFFu}));
    EXPECT_FALSE(line.contains("unclaimed"));
}

TEST(TraceLine, KindsByName) {
    const std::pair<AccessKind, const char*> kinds[] = {{AccessKind::Io, "io"},
                                                        {AccessKind::Mem, "mem"},
                                                        {AccessKind::Msr, "msr"},
                                                        {AccessKind::Cpuid, "cpuid"},
                                                        {AccessKind::Tsc, "tsc"}};
    for (const auto& [kind, name] : kinds) {
        TraceRecord record;
        record.kind = kind;
        EXPECT_EQ(Line(record)["kind"], name);
    }
}

TEST(TraceFile, GetsEveryRecordBeyondTheTraceCapacity) {
    const auto path = TempPath("trace.jsonl");
    {
        TraceFile file(path.string());
        // Room for three records against the ten appended below, so seven go beyond what memory
        // keeps.
        Trace trace(3);
        trace.SetSink(file.Sink());
        for (uint32_t i = 0; i < 10; ++i) {
            TraceRecord record;
            record.kind = AccessKind::Io;
            record.address = 0x80;
            // The loop index is stored as the value so that the reader can tell a lost or
            // reordered record from a misnumbered one. The sequence number is left unset: Append
            // has to supply it.
            record.value = i;
            trace.Append(record);
        }
        // The sink is detached before the file is closed, so the trace no longer refers to it.
        trace.SetSink(nullptr);
        // Closing comes before the file is read back below, so that all ten lines are there.
        file.Close();
        EXPECT_EQ(trace.Records().size(), 3u);
    }
    std::ifstream in(path);
    std::string line;
    uint64_t seq = 0;
    while (std::getline(in, line)) {
        const json record = json::parse(line);
        EXPECT_EQ(record["seq"], seq);
        EXPECT_EQ(record["value"], seq);
        ++seq;
    }
    EXPECT_EQ(seq, 10u);
    std::filesystem::remove(path);
}

TEST(TraceFile, UnwritablePathIsNamed) {
    const std::string path = "/nonexistent-dir/trace.jsonl";
    try {
        TraceFile file(path);
        // Reached only if the constructor did not throw. Any exception other than TraceFileError
        // leaves the try block and fails the test as well.
        ADD_FAILURE() << "opened " << path;
    } catch (const TraceFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ": cannot write the trace file: No such file or directory");
    }
}

} // namespace
} // namespace sim
