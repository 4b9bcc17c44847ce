// The reports on the PCH, the boot mode and the ME functions, from whole boots of scenarios whose
// outcome is known: the text sections and the JSON members.
#include "JsonReport.h"
#include "Reports.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::CapsuleState;
using vboard::DefaultScenario;
using vboard::Scenario;

namespace {

// Boots whole scenarios on the host build and checks what the reports say of the PCH, the boot
// mode decision and the ME functions. Each test sets inputs in a Scenario, HostBoot turns it into
// a BootRecord, and ReportText or JsonReport renders that record. This helper stores a one-byte
// BootState of 0, from which the boot mode cases start, so that each differs from a clean boot
// only in what it sets.
Scenario CleanState() {
    Scenario scenario = DefaultScenario();
    scenario.variables.push_back({u"BootState", BOOT_STATE_VARIABLE_GUID, 7, {0}});
    return scenario;
}

TEST(PchReport, PchIdentityAndPorts) {
    Scenario scenario = DefaultScenario();
    scenario.lpcDeviceId = 0x9D48;
    scenario.lpcRevisionId = 0x21;
    const std::string report = ReportText(HostBoot(scenario));
    ExpectLine(report, "PCH");
    ExpectLine(report, "  LPC device id       0x9D48, revision 0x21");
    ExpectLine(report, "  series              2 (compact)");
    ExpectLine(report, "  stepping            38");
    ExpectLine(report, "  ports               12 root, 3 SATA, 6 USB 3.0");
}

// Pairs a scenario with lines its report must contain. The lines are a selection, so the report
// may hold others; what names the case when a check fails.
struct ReasonCase {
    const char* what;
    Scenario scenario;
    std::vector<std::string> lines;
};

// Takes the scenario by value, so the change applies to a copy that is returned. The plain
// function pointer accepts only lambdas without captures.
Scenario With(Scenario scenario, void (*change)(Scenario&)) {
    change(scenario);
    return scenario;
}

// Each case makes another rule decide, and checks the rule's wording along with the inputs it
// used. Where two inputs compete, the case shows which one wins.
TEST(PchReport, BootModeShowsItsInputsAndTheRuleThatDecided) {
    const ReasonCase cases[] = {
        {"clean state",
         CleanState(),
         {"  BootState           00, clean",
          "  decided by          BootState 0 and no chassis intrusion",
          "  final               0x02 BOOT_ASSUMING_NO_CONFIGURATION_CHANGES",
          "  NonS3BootPpi        installed"}},
        {"S3 wake",
         With(CleanState(), [](Scenario& s) { s.powerOn = {.wakeStatus = true, .sleepType = 5}; }),
         {"  wake status         set, sleep type 5 (S3)", "  decided by          the wake from S3",
          "  final               0x11 BOOT_ON_S3_RESUME", "  NonS3BootPpi        not installed"}},
        {"capsule",
         With(CleanState(), [](Scenario& s) { s.capsule = CapsuleState::Pending; }),
         {"  capsule             update pending, checked 1 time",
          "  decided by          an update capsule is pending",
          "  final               0x12 BOOT_ON_FLASH_UPDATE"}},
        {"RTC power lost",
         With(CleanState(),
              [](Scenario& s) {
                  // The same wake as in the S3 case plus a power loss: the wake status is dropped,
                  // so the mode is 0x04 and not 0x11.
                  s.powerOn = {.wakeStatus = true, .sleepType = 5, .rtcPowerLost = true};
              }),
         {"  wake status         set, sleep type 5 (S3), cleared: power failed since",
          "  RTC power lost      yes", "  decided by          the real-time clock lost power",
          "  final               0x04 BOOT_WITH_DEFAULT_SETTINGS"}},
        {"intrusion",
         With(CleanState(), [](Scenario& s) { s.powerOn.intrusion = true; }),
         {"  intrusion           detected, acknowledged by the module",
          "  decided by          the chassis was opened"}},
        {"S5 wake",
         With(CleanState(),
              [](Scenario& s) {
                  // Sleep type 7 is S5, where 5 was S3. The S5 rule decides before BootState or
                  // the intrusion is acted on, so the intrusion stays set, while the case above
                  // acknowledges it.
                  s.powerOn = {.wakeStatus = true, .sleepType = 7, .intrusion = true};
              }),
         {"  BootState           not looked at on an S5 resume",
          "  intrusion           detected, left set",
          "  decided by          an S5 resume boots with full configuration"}},
        {"no BootState", DefaultScenario(), {"  BootState           no variable (counts as 1)"}},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = ReportText(HostBoot(c.scenario));
        for (const std::string& line : c.lines) {
            ExpectLine(report, line);
        }
    }
}

TEST(PchReport, MeFunctionsShownHiddenOrAbsent) {
    Scenario scenario = DefaultScenario();
    scenario.me.absent = {3};
    // One boot feeds both reports, so text and JSON describe the same run.
    const BootRecord boot = HostBoot(scenario);
    const std::string report = ReportText(boot);
    ExpectLine(report, "  function 0          HECI 1: shown, active");
    ExpectLine(report, "  function 1          HECI 2: hidden, idle");
    ExpectLine(report, "  function 3          serial redirection: absent");
    const auto json = JsonReport(boot)["me_functions"];
    // The absent function 3 keeps its place in the array, so an index is also the function number.
    ASSERT_EQ(json.size(), 5u);
    // Comparing ordered_json values compares the order of their members too.
    EXPECT_EQ(json[4], (nlohmann::ordered_json{
                           {"function", 4}, {"present", true}, {"hidden", true}, {"idle", true}}));
    EXPECT_EQ(json[3]["present"], false);
    // idle has three outcomes: true, false, or null when the record holds no answer, as for
    // function 2.
    EXPECT_TRUE(json[2]["idle"].is_null());
}

TEST(PchReport, TcoTimeoutHobAndTheDecisionInJson) {
    Scenario scenario = CleanState();
    scenario.pch.tcoSecondTimeout = true;
    // NoCapsule still counts as one check, which is why capsule_checks is 1 although nothing was
    // found.
    scenario.capsule = CapsuleState::NoCapsule;
    const BootRecord boot = HostBoot(scenario);
    ExpectLine(ReportText(boot), "  SecondTimeoutStatus 0x01");
    const auto report = JsonReport(boot);
    // The record is hex text, so its first two digits are the first byte, the status that the text
    // report shows as 0x01.
    EXPECT_EQ(report["records"]["TcoTimeoutHob"].get<std::string>().substr(0, 2), "01");
    EXPECT_EQ(report["pch"]["series"], 1);
    const auto& decision = report["boot_mode_decision"];
    EXPECT_EQ(decision["capsule"], "none");
    EXPECT_EQ(decision["capsule_checks"], 1);
    // The variable's contents are shown as hex text, so one zero byte reads "00" and not the
    // number 0.
    EXPECT_EQ(decision["boot_state"], "00");
    EXPECT_EQ(decision["final"], BOOT_ASSUMING_NO_CONFIGURATION_CHANGES);
    EXPECT_EQ(decision["non_s3_boot_ppi"], true);
}

} // namespace
} // namespace sim
