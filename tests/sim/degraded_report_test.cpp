// The report's section on what a boot went without, from whole boots: the optional PPIs a
// default boot looks for in vain, a refused allocation with the policy it cost, an absent PMC
// and a stuck PM timer; the text section and the JSON "degraded" member.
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

// The text line is the kind's label, the subject and the detail joined by ": ". The first test
// below checks the same subject and detail as separate JSON members, so a change of wording has to
// be made in both places.
constexpr const char* CAPSULE_ABSENT =
    "  PPI absent: CapsulePpi: looked up 1 time, not found (first in the notification on "
    "EFI_PEI_READ_ONLY_VARIABLE2_PPI)";

TEST(DegradedReport, TheDefaultBootGoesWithoutTheOptionalPpisOnly) {
    // One boot record feeds both reports, so the text and the JSON are compared over the same run.
    const BootRecord boot = HostBoot(DefaultScenario());
    const std::string text = ReportText(boot);
    ExpectLine(text, "Degraded (2, what the boot went without)");
    ExpectLine(text, CAPSULE_ABSENT);
    ExpectLine(text, "  PPI absent: OverrideGatePpi: looked up 1 time, not found (first in the "
                     "notification on EFI_PEI_READ_ONLY_VARIABLE2_PPI)");
    const json degraded = ReportJson(boot)["degraded"];
    // The count must agree with the "Degraded (2" heading above. The assertion ends the test on a
    // mismatch, because indexing a const JSON array past its end is undefined.
    ASSERT_EQ(degraded.size(), 2u);
    // The extra parentheses around the braced object keep its commas from being read as macro
    // argument separators.
    EXPECT_EQ(degraded[0], (json{{"kind", "ppi_absent"},
                                 {"subject", "CapsulePpi"},
                                 {"detail", "looked up 1 time, not found (first in the "
                                            "notification on EFI_PEI_READ_ONLY_VARIABLE2_PPI)"}}));
}

TEST(DegradedReport, WithEveryPpiAndDeviceTheBootLacksNothing) {
    Scenario scenario = DefaultScenario();
    // NoCapsule is not the same as a missing PPI: the default scenario reports CapsulePpi as not
    // found, while this state takes that entry off the list.
    scenario.capsule = vboard::CapsuleState::NoCapsule;
    // Zero is a value the gate supplies, not its absence; with it set, the OverrideGatePpi entry
    // goes away too.
    scenario.memory.overrideGate = 0;
    const BootRecord boot = HostBoot(scenario);
    // An empty list has a heading of its own, without a count or item lines.
    ExpectLine(ReportText(boot), "Degraded: nothing");
    // The JSON member stays present as an empty array, so a consumer can iterate over it without a
    // check for null.
    EXPECT_EQ(ReportJson(boot)["degraded"], json::array());
}

TEST(DegradedReport, ARefusedAllocationNamesItsCallAndThePolicyItCost) {
    Scenario scenario = DefaultScenario();
    scenario.faults.failAllocation = 1; // the SiliconBasePolicy record
    const BootRecord boot = HostBoot(scenario);
    const std::string text = ReportText(boot);
    // The count of calls starts at one, so failAllocation = 1 hits the call that the line names
    // "call 1".
    ExpectLine(text, "  allocation failed: AllocatePool call 1: 20 bytes: 0x80000009 "
                     "OUT_OF_RESOURCES, in the notification on EFI_PEI_READ_ONLY_VARIABLE2_PPI");
    // One refused call shows up twice: once as the failed allocation itself and once as the policy
    // that could not be installed because of it.
    ExpectLine(text, "  policy not installed: SiliconBasePolicyPpi: not installed: the silicon "
                     "code goes without this policy");
    const json degraded = ReportJson(boot)["degraded"];
    // The default boot already lists two absent PPIs, and the fault adds two entries, which makes
    // four. The new ones are expected at indexes 2 and 3, the cause before its consequence.
    ASSERT_EQ(degraded.size(), 4u);
    EXPECT_EQ(degraded[2]["kind"], "allocation_failed");
    EXPECT_EQ(degraded[3]["kind"], "policy_not_installed");
}

TEST(DegradedReport, ARefusedHobNamesItsTypeAndLength) {
    Scenario scenario = DefaultScenario();
    scenario.faults.failCreateHob = 1;
    const BootRecord boot = HostBoot(scenario);
    // This failure is placed in the entry point, whereas the refused allocation above is placed in
    // the notification: the line tells which call into the module was running.
    ExpectLine(ReportText(boot),
               "  HOB failed: CreateHob call 1: type 0x0004, 28 bytes: 0x80000009 "
               "OUT_OF_RESOURCES, in the entry point");
    EXPECT_EQ(ReportJson(boot)["degraded"][2]["kind"], "hob_failed");
}

TEST(DegradedReport, AnAbsentFunctionCountsWhatNothingAnswered) {
    Scenario scenario = DefaultScenario();
    // The pair is device and function on bus 0, so {0x1F, 2} becomes the subject "PCI 00:1F.2". An
    // unanswered PCI read returns all ones and a write is dropped, so the report counts the two
    // separately.
    scenario.absentPciFunctions = {{0x1F, 2}};
    const BootRecord boot = HostBoot(scenario);
    ExpectLine(ReportText(boot),
               "  device absent: PCI 00:1F.2: 11 reads answered all ones, 3 writes went nowhere");
    EXPECT_EQ(ReportJson(boot)["degraded"][2],
              (json{{"kind", "device_absent"},
                    {"subject", "PCI 00:1F.2"},
                    {"detail", "11 reads answered all ones, 3 writes went nowhere"}}));
}

TEST(DegradedReport, WithoutTheVariablePpiTheMainSequenceAndItsPoliciesAreMissing) {
    Scenario scenario = DefaultScenario();
    // The module's main work hangs on a notification for this PPI. Without the PPI the
    // notification is not called, and the policies it would have installed are listed as missing
    // too.
    scenario.variablePpi = false;
    const std::string text = ReportText(HostBoot(scenario));
    // The detail differs from the "looked up 1 time, not found" form, since here the module waited
    // for the PPI instead of asking for it.
    ExpectLine(text, "  PPI absent: EFI_PEI_READ_ONLY_VARIABLE2_PPI: never installed: the module's "
                     "notification on it never ran");
    ExpectLine(text, "  policy not installed: MePolicyPpi: not installed: the silicon code goes "
                     "without this policy");
}

TEST(DegradedReport, AStuckPmTimerRunsOutEveryCalibration) {
    Scenario scenario = DefaultScenario();
    scenario.pch.pmTimerStuck = true;
    const BootRecord boot = HostBoot(scenario);
    // The two numbers belong together: 65536 attempts in 65.536 ms of virtual time is 1000 ns per
    // attempt.
    ExpectLine(ReportText(boot), "  wait ran out: CalibrateTscFrequency: ran out after 65536 "
                                 "attempts, 65.536 ms of virtual time");
    const json degraded = ReportJson(boot)["degraded"];
    // The exact count is left open; it must merely exceed the two entries of a default boot. The
    // check also keeps back() from being called on an empty array, which is undefined.
    ASSERT_GT(degraded.size(), 2u);
    EXPECT_EQ(degraded.back()["kind"], "wait_ran_out");
    EXPECT_EQ(degraded.back()["subject"], "CalibrateTscFrequency");
}

} // namespace
} // namespace sim
