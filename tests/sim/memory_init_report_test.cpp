// The memory code's part of both reports: the services in call order, checkpoints, SPD buffers,
// its SMBus transactions (a run of byte reads as one line) and the disagreements.
#include "JsonReport.h"
#include "MemoryInitText.h"
#include "SampleBoot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace sim {
namespace {

using vboard::BootRecord;
using vboard::MemoryInitObservations;
using vboard::SmbusTransaction;

// Builds one boot in which the memory code ran and checks how both reports show it. WithMemoryCode
// puts hand-made observations into a copy of SampleBoot, using this helper for the SMBus reads;
// JsonReport and MemoryInitSection then render the same record. The plain SampleBoot serves as the
// case where the memory code did not run.
SmbusTransaction ByteRead(uint8_t command, uint8_t value) {
    SmbusTransaction t;
    t.address = 0x50;
    t.protocol = 2;
    t.command = command;
    t.acknowledged = true;
    t.bytesRead = {value};
    return t;
}

BootRecord WithMemoryCode() {
    BootRecord boot = SampleBoot();
    MemoryInitObservations run;
    run.checkpoints = {0x0010, 0x0043};
    // Only slot 2 is filled; slot 0 stays empty and must show as null in JSON and as empty in the
    // text.
    run.spd[2] = std::vector<uint8_t>(512, 0xAB);
    // IoDelay has no result, which is kept apart from a result of zero.
    run.calls = {{"ReportCheckpoint", 0x10}, {"IoDelay", std::nullopt}, {"ReportCheckpoint", 0x43}};
    run.disagreements = {"IoDelay: port 0x99 was read 0 times, not once"};
    run.smbus = {ByteRead(0, 0x23), ByteRead(1, 0x11), ByteRead(2, 0x0C), ByteRead(2, 0x0C)};
    // The last read repeats command 2 but fails, so it can't join the run: transactions 1-3 share
    // a line and this one gets its own.
    run.smbus[3].acknowledged = false;
    run.wouldHandOverMemory = true;
    boot.memoryInit = run;
    return boot;
}

TEST(MemoryInitReport, JsonHasTheFourMembers) {
    const auto report = JsonReport(WithMemoryCode());
    const auto& init = report["memory_init"];
    EXPECT_EQ(init["checkpoints"], nlohmann::ordered_json::parse("[16, 67]"));
    EXPECT_EQ(init["spd"][0], nullptr);
    EXPECT_EQ(init["spd"][2].get<std::string>().substr(0, 4), "abab");
    // 512 bytes at two hex digits each.
    EXPECT_EQ(init["spd"][2].get<std::string>().size(), 1024u);
    EXPECT_EQ(init["services"], nlohmann::ordered_json::parse(
                                    R"(["ReportCheckpoint", "IoDelay", "ReportCheckpoint"])"));
    EXPECT_EQ(init["disagreements"].size(), 1u);
    EXPECT_EQ(JsonReport(SampleBoot())["memory_init"], nullptr) << "the memory code did not run";
}

TEST(MemoryInitReport, TextShowsCallsSlotsRunsAndDisagreements) {
    std::ostringstream out;
    MemoryInitSection(out, WithMemoryCode());
    const std::string text = out.str();
    for (const char* line :
         {"3 calls of 2 services", "ReportCheckpoint -> 0x10", "0x0010 0x0043", "SPD slot 0",
          "empty", "1-3", "byte data reads at 0x50, commands 0x00..0x02: done",
          "byte data at 0x50, command 0x02, read 0x0C: not acknowledged",
          "would be handed to the foundation here", "IoDelay: port 0x99 was read 0 times"}) {
        // The strings are fragments, so column widths and the order of the lines are not checked.
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

} // namespace
} // namespace sim
