// The reports on the module's bounded waits, from whole boots: an SMBus that nothing decodes
// makes the FRU read's idle wait run out, a TCO timer that runs out ends its wait done, and the
// default boot waits for nothing. The text section and the JSON "waits" member.
#include "JsonReport.h"
#include "Reports.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::DefaultScenario;
using vboard::Scenario;

namespace {

using nlohmann::json;

TEST(WaitReport, AnSmbusThatNothingDecodesShowsTheIdleWaitRunningOut) {
    Scenario scenario = DefaultScenario();
    scenario.smbusFunctionPresent = false;
    const BootRecord boot = HostBoot(scenario);
    ExpectLine(ReportText(boot), "Waits (1, polling runs of 32 attempts or more, in boot order)");
    ExpectLine(ReportText(boot), "  WaitHostIdle: ran out after 1000000 attempts, 13999.999 ms of "
                                 "virtual time from 1.032 ms");
    EXPECT_EQ(ReportJson(boot)["waits"], (json{{{"function", "WaitHostIdle"},
                                                {"attempts", 1000000},
                                                {"virtual_ns", 13999999000},
                                                {"outcome", "ran_out"}}}));
}

TEST(WaitReport, ATcoTimerThatRunsOutEndsItsWaitDone) {
    Scenario scenario = DefaultScenario();
    scenario.pch.tcoSmiStatus = true;
    const BootRecord boot = HostBoot(scenario);
    ExpectLine(ReportText(boot),
               "  RunTcoTimerOnce: done after 120 attempts, 1200.361 ms of virtual "
               "time from 1.028 ms");
    const json waits = ReportJson(boot)["waits"];
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0]["outcome"], "done");
    EXPECT_EQ(waits[0]["attempts"], 120);
}

TEST(WaitReport, TheDefaultBootWaitsForNothing) {
    const BootRecord boot = HostBoot(DefaultScenario());
    ExpectLine(ReportText(boot), "Waits: none");
    EXPECT_EQ(ReportJson(boot)["waits"], json::array());
}

} // namespace
} // namespace sim
