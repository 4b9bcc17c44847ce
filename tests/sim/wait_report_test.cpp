// The reports on the module's bounded waits, from whole boots: an SMBus that nothing decodes
// makes the FRU read's idle wait run out, a TCO timer that runs out ends its wait done, and the
// default boot waits for nothing. The text section and the JSON "waits" member.
#include "Board.h"
#include "JsonReport.h"
#include "TextReport.h"
#include "guest/HostGuest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vboard {
namespace {

using nlohmann::json;

BootRecord Boot(Scenario scenario) {
    Board board(std::move(scenario));
    const auto guest = MakeHostGuest();
    return board.Boot(*guest);
}

std::string Text(const BootRecord& boot) {
    std::ostringstream text;
    WriteTextReport(text, boot);
    return text.str();
}

json Json(const BootRecord& boot) {
    std::ostringstream text;
    WriteJsonReport(text, boot);
    return json::parse(text.str());
}

void ExpectLine(const std::string& report, const std::string& line) {
    EXPECT_NE(("\n" + report).find("\n" + line + "\n"), std::string::npos) << "missing line:\n"
                                                                           << line << "\nin:\n"
                                                                           << report;
}

TEST(WaitReport, AnSmbusThatNothingDecodesShowsTheIdleWaitRunningOut) {
    Scenario scenario = DefaultScenario();
    scenario.smbusFunctionPresent = false;
    const BootRecord boot = Boot(scenario);
    ExpectLine(Text(boot), "Waits (1, polling runs of 32 attempts or more, in boot order)");
    ExpectLine(Text(boot), "  WaitHostIdle: ran out after 1000000 attempts, 13999.999 ms of "
                           "virtual time from 1.032 ms");
    EXPECT_EQ(Json(boot)["waits"], (json{{{"function", "WaitHostIdle"},
                                          {"attempts", 1000000},
                                          {"virtual_ns", 13999999000},
                                          {"outcome", "ran_out"}}}));
}

TEST(WaitReport, ATcoTimerThatRunsOutEndsItsWaitDone) {
    Scenario scenario = DefaultScenario();
    scenario.pch.tcoSmiStatus = true;
    const BootRecord boot = Boot(scenario);
    ExpectLine(Text(boot), "  RunTcoTimerOnce: done after 120 attempts, 1200.361 ms of virtual "
                           "time from 1.028 ms");
    const json waits = Json(boot)["waits"];
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0]["outcome"], "done");
    EXPECT_EQ(waits[0]["attempts"], 120);
}

TEST(WaitReport, TheDefaultBootWaitsForNothing) {
    const BootRecord boot = Boot(DefaultScenario());
    ExpectLine(Text(boot), "Waits: none");
    EXPECT_EQ(Json(boot)["waits"], json::array());
}

} // namespace
} // namespace vboard
