// The reports on the memory policy, from whole boots on the host build: the record's bytes and
// buffers in JSON, the block directory, the named service table, the buffers and the override
// gate in text.
#include "JsonReport.h"
#include "Reports.h"
#include "SampleBoot.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {

using vboard::DefaultScenario;
using vboard::Scenario;

namespace {

using json = nlohmann::ordered_json;

// A PlatformInfo HOB ahead of the module's own names the board the memory rules see.
Scenario OnBoard(uint8_t boardId) {
    Scenario scenario = DefaultScenario();
    scenario.hobs.push_back({PLATFORM_INFO_HOB_GUID, {1, 1, boardId, 0, 0, 0, 0, 0, 0, 0}});
    return scenario;
}

TEST(MemoryReport, JsonCarriesTheRecordAndTheBoardsBuffers) {
    const json report = JsonReport(HostBoot(OnBoard(0x48)));
    const std::string record = report["records"]["MemoryPolicy"];
    ASSERT_EQ(record.size(), 2 * 1301u);
    // Revision 14, ten blocks, 1017 bytes of blocks, block 0 at 280 and block 1 at 381.
    EXPECT_EQ(record.substr(32, 40), "0e0a0000f9030000180100007d01000011020000");
    // Block 0 +0x06: the SPD-2 addresses of board 0x48.
    EXPECT_EQ(record.substr(2 * (280 + 6), 8), "a2a0a2a0");
    const json& buffers = report["memory_buffers"];
    EXPECT_EQ(buffers["DqByteMap"], "0ff000f00ff00f00ff00ff000ff000f00ff00f00ff00ff00");
    EXPECT_EQ(buffers["DqsMap"], "00010203040506070201000306050407");
    // R-D: resistors 200, 121, 162, then targets 100, 40, 40, 23, 40.
    EXPECT_EQ(buffers["Rcomp"], "c8007900a20064002800280017002800");
    const std::string spd = buffers["SpdData"];
    ASSERT_EQ(spd.size(), 2 * 2048u);
    EXPECT_EQ(spd.substr(0, 8), "9120f103");
    EXPECT_EQ(spd.substr(2 * 1024, 8), "9120f103");
    EXPECT_EQ(spd.substr(2 * 512, 8), "00000000");
}

TEST(MemoryReport, NoPolicyNoBuffers) {
    EXPECT_TRUE(JsonReport(SampleBoot())["memory_buffers"].is_null());
}

TEST(MemoryReport, TextShowsDirectoryServicesBuffersAndGate) {
    Scenario scenario = OnBoard(0x42);
    scenario.memory.overrideGate = 0;
    const std::string text = ReportText(HostBoot(scenario));
    ExpectLine(text, "Memory policy");
    ExpectLine(text, "  block directory     10 blocks, 1017 bytes of blocks");
    ExpectLine(text, "    block 5             at 953 (0x3B9), revision 9, 272 bytes");
    ExpectLine(text, "  service table       44 entries from block 5 +0x08");
    EXPECT_NE(text.find("\n    +0x08               IoRead8  [0x"), std::string::npos);
    EXPECT_NE(text.find("\n    +0x60               MemCopy  [0x"), std::string::npos);
    EXPECT_NE(text.find("\n    +0xB4               SetDramResetLevel  [0x"), std::string::npos);
    ExpectLine(text, "      RcompResistors      121, 75, 100");
    ExpectLine(text, "      RcompTargets        60, 26, 20, 20, 26");
    ExpectLine(text, "      area 1              all zero");
    ExpectLine(text, "  override gate       OverrideGateBlocked() = 0x00");
    // The blocks' fields are decoded with the other policy records, bytes beside them.
    ExpectLine(text, "  Block0.BoardClass   0x01");
    ExpectLine(text, "  Block1.Word6C       0x01050016  [16 00 05 01]");
    ExpectLine(text, "  Block4.Flags64      0xA360623C  [3c 62 60 a3]  Bit0=0x0 Bit2=0x1 Bit3=0x1 "
                     "Bit26=0x0 Bit30=0x0");
}

} // namespace
} // namespace sim
