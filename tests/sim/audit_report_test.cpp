// The lock audit from whole boots: the default boot leaves every lock and decode as expected; a
// boot block that locked the DMI or the TCO base before placing what the module places, or LPC
// generic ranges all taken, leave the items the module could not set wrong, owned by whoever
// kept it from them. A pad the board locked or handed to host software against the applied
// table is caught pad by pad. The text section and the JSON "audit" member; each scenario's audit
// on the real image as on the host build.
#include "AuditFindings.h"
#include "Reports.h"
#include "TextForms.h"
#include "image/ImageBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::DefaultScenario;
using vboard::Scenario;

namespace {

const std::string DMI_LOCK = "DMI secured-register lock";
const std::string TCO_LOCK = "TCO base lock";
const std::string PAD_LOCKS = "Pad locks (configuration or output)";
const std::string HOST_OWNERSHIP = "Host-software pad ownership";
const std::string BIOS_DECODE = "BIOS decode range";
const std::string SMBUS = "SMBus host controller left disabled";
const std::string TCO_TIMER = "TCO timer";
const std::string DECODES = "Legacy and debug I/O decodes (LPC)";
const std::string P2SB = "P2SB hidden";

struct AuditCase {
    std::string name;
    std::function<void(Scenario&)> change;
    std::vector<std::string> wrong; // the items found wrong, every other item ok
};

std::map<std::string, AuditItem> ByName(const AuditFindings& audit) {
    std::map<std::string, AuditItem> items;
    for (const AuditItem& item : audit.items) {
        items.emplace(item.name, item);
    }
    return items;
}

BootRecord ImageBoot(vboard::Scenario scenario) {
    vboard::Board board(std::move(scenario));
    const auto guest = vboard::MakeModuleImageGuest(board.bus(), MODULE_IMAGE_DIR);
    return board.Boot(*guest);
}

class AuditOfABoot : public testing::TestWithParam<AuditCase> {};

TEST_P(AuditOfABoot, MarksExactlyTheItemsLeftWrong) {
    Scenario scenario = DefaultScenario();
    GetParam().change(scenario);
    const BootRecord boot = HostBoot(scenario);
    const AuditFindings audit = FindAuditFindings(boot);
    const auto items = ByName(audit);
    ASSERT_EQ(items.size(), 9u);
    for (const auto& [name, item] : items) {
        const bool expectedWrong =
            std::ranges::find(GetParam().wrong, name) != GetParam().wrong.end();
        EXPECT_EQ(item.ok, !expectedWrong)
            << name << ": expected " << item.expected << ", found " << item.found;
    }
    EXPECT_EQ(audit.ok, GetParam().wrong.empty());
    // The real image leaves the board in the same state.
    const AuditFindings image = FindAuditFindings(ImageBoot(scenario));
    ASSERT_EQ(image.items.size(), audit.items.size());
    for (size_t index = 0; index < audit.items.size(); ++index) {
        EXPECT_EQ(image.items[index].ok, audit.items[index].ok) << audit.items[index].name;
        EXPECT_EQ(image.items[index].found, audit.items[index].found) << audit.items[index].name;
    }
    const auto json = ReportJson(boot)["audit"];
    EXPECT_EQ(json["ok"], audit.ok);
    ASSERT_EQ(json["items"].size(), audit.items.size());
    for (size_t index = 0; index < audit.items.size(); ++index) {
        EXPECT_EQ(json["items"][index]["name"], audit.items[index].name);
        EXPECT_EQ(json["items"][index]["ok"], audit.items[index].ok);
        EXPECT_EQ(json["items"][index]["found"], audit.items[index].found);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, AuditOfABoot,
    testing::Values(
        AuditCase{"Default", [](Scenario&) {}, {}},
        // The stage that set the lock placed the TCO base first: nothing is wrong but the LPC
        // decodes, which no stage opened and the lock keeps the module from opening.
        AuditCase{"DmiLocked", [](Scenario& s) { s.pch.dmiLocked = true; }, {DECODES}},
        AuditCase{"DmiLockedBeforeTheBases",
                  [](Scenario& s) {
                      s.pch.dmiLocked = true;
                      s.pch.basesUnplaced = true;
                  },
                  {TCO_LOCK, DECODES}},
        AuditCase{"TcoBaseLockedUnplaced", [](Scenario& s) { s.pch.tcoLocked = true; }, {TCO_LOCK}},
        AuditCase{"GenericRangesAllTaken",
                  [](Scenario& s) {
                      s.pch.lpcGeneric = {0x00040401, 0x00040501, 0x00040601, 0x00040701};
                  },
                  {DECODES}},
        // The module clears the second time-out status and halts the timer it ran.
        AuditCase{"TcoTimerRunOnce",
                  [](Scenario& s) {
                      s.pch.tcoSmiStatus = true;
                      s.pch.tcoSecondTimeout = true;
                  },
                  {}},
        AuditCase{"P2sbHiddenAtPowerOn", [](Scenario& s) { s.gpio.p2sbHidden = true; }, {}},
        // A compact PCH rejects the full series' table at its first row: no pad bit is expected.
        AuditCase{"CompactPch", [](Scenario& s) { s.lpcDeviceId = 0x9D48; }, {}}),
    [](const testing::TestParamInfo<AuditCase>& info) { return info.param.name; });

TEST(AuditReport, DefaultBootIsAllAsExpected) {
    const BootRecord boot = HostBoot(DefaultScenario());
    const std::string text = ReportText(boot);
    ExpectLine(text, "Lock audit: all as expected");
    ExpectLine(text, "    expected            base 0x0400, enabled, locked; DMI copy 0x0402");
    EXPECT_EQ(ReportJson(boot)["audit"]["ok"], true);
}

TEST(AuditReport, APadLockedOrHandedToHostSoftwareAgainstTheTableIsNamed) {
    BootRecord boot = HostBoot(DefaultScenario());
    ASSERT_FALSE(boot.gpio.pads.empty());
    vboard::GpioPadObservation& pad = boot.gpio.pads.front();
    pad.state.configLocked = true;
    pad.state.hostSoftwareOwned = !pad.state.hostSoftwareOwned;
    const auto items = ByName(FindAuditFindings(boot));
    const std::string id = Hex(pad.state.padId, 8);
    EXPECT_FALSE(items.at(PAD_LOCKS).ok);
    EXPECT_EQ(items.at(PAD_LOCKS).found, "1: " + id + "; differing 1: " + id);
    EXPECT_FALSE(items.at(HOST_OWNERSHIP).ok);
    EXPECT_NE(items.at(HOST_OWNERSHIP).found.find("differing 1: " + id), std::string::npos);
    const std::string text = ReportText(boot);
    ExpectLine(text, "Lock audit: 2 wrong");
    ExpectLine(text, "  " + PAD_LOCKS + " WRONG");
}

TEST(AuditReport, ADmiLockBeforeTheBasesNamesTheBootBlockAsOwner) {
    Scenario scenario = DefaultScenario();
    scenario.pch.dmiLocked = true;
    scenario.pch.basesUnplaced = true;
    const auto items = ByName(FindAuditFindings(HostBoot(scenario)));
    EXPECT_EQ(items.at(TCO_LOCK).found, "base 0x0000, disabled, unlocked; DMI copy 0x0000");
    EXPECT_EQ(items.at(TCO_LOCK).owner.rfind("boot block", 0), 0u);
    EXPECT_EQ(items.at(DMI_LOCK).expected, "set, as the boot block left it");
}

} // namespace
} // namespace sim
