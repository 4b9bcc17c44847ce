// Whole boots: board identification publishes the board of each product name, the default
// board when the name is unknown or unreadable, the console of each strap case with its PCD
// value, an empty product name that leaves the SMBus free for the memory code, and a boot whose
// SMBus controller never becomes idle still completes.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using vboard::Scenario;

class BoardIdentificationBoot : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, BoardIdentificationBoot, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

// The data of every GUID HOB named `guid`, cut to `size`, in list order.
std::vector<std::vector<uint8_t>> HobData(const vboard::BootRecord& record, const Guid& guid,
                                          size_t size) {
    std::vector<std::vector<uint8_t>> found;
    for (const vboard::HobRecord& hob : record.hobs) {
        if (hob.guid && std::memcmp(&*hob.guid, &guid, sizeof(Guid)) == 0) {
            found.emplace_back(hob.data.begin(),
                               hob.data.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(size, hob.data.size())));
        }
    }
    return found;
}

std::vector<uint8_t> PublishedPlatformInfo(const vboard::BootRecord& record) {
    const auto records = HobData(record, PLATFORM_INFO_HOB_GUID, 10);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? std::vector<uint8_t>{} : records.front();
}

std::vector<uint8_t> PlatformInfoBytes(uint8_t boardId, uint8_t boardSku) {
    return {0x01, 0x01, boardId, 0x00, 0x00, 0x00, 0x00, 0x01, boardSku, 0x00};
}

size_t UnmatchedPostCodes(const vboard::BootRecord& record) {
    return static_cast<size_t>(
        std::count(record.postCodes.begin(), record.postCodes.end(), 0xBD40));
}

Scenario WithProduct(const std::string& product) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.fru.product = product;
    return scenario;
}

struct BoardCase {
    const char* product;
    uint8_t boardId;
    uint8_t boardSku;
};

TEST_P(BoardIdentificationBoot, EachProductNamePublishesItsBoard) {
    for (const BoardCase& c :
         {BoardCase{"mini Pellun ULT", 0x57, 2}, BoardCase{"Pellun ULT", 0x56, 2},
          BoardCase{"Pellun A0", 0x55, 2}, BoardCase{"Pellun X0", 0x54, 2},
          BoardCase{"OsterValley", 0x58, 1}}) {
        SCOPED_TRACE(c.product);
        const ScenarioBoot boot = BootScenario(GetParam(), WithProduct(c.product));
        EXPECT_EQ(PublishedPlatformInfo(boot.record), PlatformInfoBytes(c.boardId, c.boardSku));
        EXPECT_EQ(UnmatchedPostCodes(boot.record), 0u);
        EXPECT_TRUE(boot.record.defects.empty());
    }
}

TEST_P(BoardIdentificationBoot, AnUnknownNameReportsBd40AndRunsAsTheDefaultBoard) {
    const ScenarioBoot boot = BootScenario(GetParam(), WithProduct("Pellun UL"));
    EXPECT_EQ(PublishedPlatformInfo(boot.record), PlatformInfoBytes(0x42, 1));
    EXPECT_EQ(UnmatchedPostCodes(boot.record), 1u);
    // One 16-bit write: 0x40 reaches port 0x80 and 0xBD port 0x81 together.
    EXPECT_EQ(CountMatching(boot.trace, IoWrite(16, 0x80, 0xBD40)), 1u);
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
}

// An empty product name is read with no transaction: one that reads no bytes could never end,
// and the SMBus would stay busy for the memory code's SPD reads.
TEST_P(BoardIdentificationBoot, AnEmptyProductNameLeavesTheSmbusToTheMemoryCode) {
    const ScenarioBoot boot = BootScenario(GetParam(), WithProduct(""));
    EXPECT_EQ(PublishedPlatformInfo(boot.record), PlatformInfoBytes(0x42, 1));
    EXPECT_EQ(UnmatchedPostCodes(boot.record), 1u);
    EXPECT_EQ(boot.record.board.smbus.size(), 3u) << "header, manufacturer and name lengths";
    ASSERT_TRUE(boot.record.memoryInit.has_value());
    EXPECT_EQ(boot.record.memoryInit->disagreements, std::vector<std::string>{});
    EXPECT_TRUE(boot.record.defects.empty());
}

TEST_P(BoardIdentificationBoot, WithoutAnEepromTheDefaultBoardComesWithoutAPostCode) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.fru.present = false;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_EQ(PublishedPlatformInfo(boot.record), PlatformInfoBytes(0x42, 1));
    EXPECT_EQ(UnmatchedPostCodes(boot.record), 0u);
    ASSERT_EQ(boot.record.board.smbus.size(), 1u) << "the header read fails; nothing follows";
    EXPECT_FALSE(boot.record.board.smbus[0].acknowledged);
}

struct ConsoleCase {
    uint8_t strap;
    uint8_t kind;
    uint16_t port;
    bool superIo;
};

TEST_P(BoardIdentificationBoot, StrapCasesPublishTheirConsoleAndPcdToken6) {
    for (const ConsoleCase& c :
         {ConsoleCase{0x40, 4, 0x82C0, true}, ConsoleCase{0x0B, 2, 0x8115, false},
          ConsoleCase{0x05, 3, 0x8888, false}}) {
        SCOPED_TRACE(int{c.strap});
        Scenario scenario = vboard::DefaultScenario();
        scenario.boardController.strap = c.strap;
        const ScenarioBoot boot = BootScenario(GetParam(), scenario);
        const auto consoles = HobData(boot.record, CONSOLE_INFO_HOB_GUID, 36);
        ASSERT_EQ(consoles.size(), 1u);
        const std::vector<uint8_t>& console = consoles[0];
        ASSERT_EQ(console.size(), 36u);
        EXPECT_EQ(console[0], c.kind);
        EXPECT_EQ(console[20] | console[21] << 8, c.port);
        EXPECT_EQ(std::memcmp(console.data() + 4, &CONSOLE_TYPE_GUID, sizeof(Guid)), 0);
        ASSERT_EQ(boot.record.pcd.size(), 1u);
        EXPECT_EQ(boot.record.pcd[0].token, 6u);
        EXPECT_EQ(boot.record.pcd[0].value, c.port);
        EXPECT_EQ(CountMatching(boot.trace, IoWrite(8, 0x2E)), c.superIo ? 3u : 0u);
        EXPECT_EQ(boot.record.board.strap, c.strap);
        // Console selection and the GPIO step both read the strap.
        EXPECT_EQ(boot.record.board.strapReads, 2u);
    }
}

TEST_P(BoardIdentificationBoot, AConsoleHobFromEarlierFirmwareIsKept) {
    Scenario scenario = vboard::DefaultScenario();
    const std::vector<uint8_t> earlier(36, 0x5A);
    scenario.hobs.push_back({CONSOLE_INFO_HOB_GUID, earlier});
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    const auto consoles = HobData(boot.record, CONSOLE_INFO_HOB_GUID, 36);
    ASSERT_EQ(consoles.size(), 1u);
    EXPECT_EQ(consoles[0], earlier);
    ASSERT_EQ(boot.record.pcd.size(), 1u);
    EXPECT_EQ(boot.record.pcd[0].value, 0x82C0u);
}

TEST_P(BoardIdentificationBoot, AStuckSmbusControllerCostsTenVirtualSecondsAndTheBootCompletes) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.smbusStuckBusy = true;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_TRUE(boot.record.defects.empty());
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    EXPECT_EQ(PublishedPlatformInfo(boot.record), PlatformInfoBytes(0x42, 1));
    EXPECT_EQ(UnmatchedPostCodes(boot.record), 0u);
    EXPECT_TRUE(boot.record.board.smbus.empty());
    EXPECT_EQ(boot.record.board.smbusStuckReads, 1'000'000u) << "one bounded wait, then not found";
    EXPECT_GT(boot.record.virtualTimeNs, 10'000'000'000u);
    EXPECT_GT(boot.record.accesses, boot.trace.size()) << "the trace kept only its first records";
    ASSERT_EQ(boot.record.waits.size(), 1u);
    EXPECT_EQ(boot.record.waits[0].function, "WaitHostIdle");
    EXPECT_EQ(boot.record.waits[0].attempts, 1'000'000u);
    EXPECT_EQ(boot.record.waits[0].outcome, vboard::WaitOutcome::RanOut);
    EXPECT_GT(boot.record.waits[0].virtualNs, 13'000'000'000u);
}

TEST_P(BoardIdentificationBoot, AnSmbusThatNothingDecodesCostsOneIdleWaitThatRunsOut) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.smbusFunctionPresent = false;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_TRUE(boot.record.defects.empty());
    EXPECT_EQ(PublishedPlatformInfo(boot.record), PlatformInfoBytes(0x42, 1));
    EXPECT_TRUE(boot.record.board.smbus.empty());
    ASSERT_EQ(boot.record.waits.size(), 1u);
    EXPECT_EQ(boot.record.waits[0].function, "WaitHostIdle");
    EXPECT_EQ(boot.record.waits[0].attempts, 1'000'000u);
    EXPECT_EQ(boot.record.waits[0].outcome, vboard::WaitOutcome::RanOut);
    EXPECT_EQ(boot.record.waits[0].virtualNs, 13'999'999'000u);
}

// The default board's name read takes 15 bytes after three one-byte reads; the target stops
// handing out bytes at the name's sixth. One byte wait runs out, the read ends there, and the
// default board follows (found by the scenario fuzz target: the read used to go on and wait the
// bound again for each of the ten bytes left, over two minutes of virtual time).
TEST_P(BoardIdentificationBoot, ATargetThatStopsSendingEndsTheNameReadAtTheFirstLostByte) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.smbusByteDoneLimit = 3 + 5;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_TRUE(boot.record.defects.empty());
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    EXPECT_EQ(PublishedPlatformInfo(boot.record), PlatformInfoBytes(0x42, 1));
    EXPECT_EQ(UnmatchedPostCodes(boot.record), 0u) << "no name was read, so none mismatched";
    ASSERT_EQ(boot.record.board.smbus.size(), 4u);
    EXPECT_EQ(boot.record.board.smbus[3].bytesRead.size(), 5u);
    ASSERT_EQ(boot.record.waits.size(), 1u);
    EXPECT_EQ(boot.record.waits[0].function, "WaitByte");
    EXPECT_EQ(boot.record.waits[0].attempts, 1'000'000u);
    EXPECT_EQ(boot.record.waits[0].outcome, vboard::WaitOutcome::RanOut);
    EXPECT_LT(boot.record.virtualTimeNs, 2 * boot.record.waits[0].virtualNs);
}

TEST_P(BoardIdentificationBoot, ABoardControllerNeverReadyCostsTwoReadyWaits) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.boardController.ready = false;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    ASSERT_EQ(boot.record.waits.size(), 2u);
    for (const vboard::WaitRecord& wait : boot.record.waits) {
        EXPECT_EQ(wait.function, "WaitBoardControllerReady");
        EXPECT_EQ(wait.attempts, 1000u);
        EXPECT_EQ(wait.outcome, vboard::WaitOutcome::RanOut);
    }
}

} // namespace
