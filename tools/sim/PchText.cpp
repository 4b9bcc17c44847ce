/*
 * Writes three sections of the text report to the stream: the PCH's identity, the boot mode
 * decision and the ME functions. The first and last format record fields directly, while the boot
 * mode section mixes raw flags with sentences prepared by FindBootModeFindings. The sections share
 * no state, and each prints its own heading.
 */
#include "PchText.h"

#include "PchFindings.h"
#include "TextForms.h"

#include <array>
#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::MeFunctionRecord;
using vboard::PCH_STEPPING_NONE;
using vboard::PchIdentity;
using vboard::PowerOnScenario;

namespace {

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

// The index is the function number, so the order must not change: HECI 3 is function 4 and follows
// the two redirection functions.
constexpr std::array<std::string_view, 5> ME_FUNCTION_NAMES = {
    "HECI 1", "HECI 2", "storage redirection", "serial redirection", "HECI 3"};

} // namespace

void PchSection(std::ostream& out, const BootRecord& boot) {
    const PchIdentity& pch = boot.pch.identity;
    out << "PCH\n";
    out << Labelled(INDENT, "LPC device id",
                    Hex(pch.deviceId, 4) + ", revision " + Hex(pch.revisionId, 2));
    out << Labelled(INDENT, "series",
                    std::to_string(pch.series) + " (" + std::string(PchSeriesName(pch.series)) +
                        ")");
    // The 39 in the text is a literal and has to stay equal to PCH_STEPPING_NONE.
    out << Labelled(INDENT, "stepping",
                    pch.stepping == PCH_STEPPING_NONE ? "39 (none)" : std::to_string(pch.stepping));
    out << Labelled(INDENT, "family", std::to_string(pch.family));
    out << Labelled(INDENT, "ports",
                    std::to_string(pch.rootPorts) + " root, " + std::to_string(pch.sataPorts) +
                        " SATA, " + std::to_string(pch.usb3Ports) + " USB 3.0");
}

// On an S5 resume the BootState line says that the variable was not looked at, but the intrusion
// line still shows the recorded status.
void BootModeSection(std::ostream& out, const BootRecord& boot) {
    const BootModeFindings findings = FindBootModeFindings(boot);
    const PowerOnScenario& power = boot.pch.powerOn;
    out << "Boot mode\n";
    out << Labelled(INDENT, "at entry", BootModeText(boot.pch.modeAtEntry));
    out << Labelled(INDENT, "wake status", findings.wake);
    out << Labelled(INDENT, "power failure", YesNo(power.powerFailure));
    out << Labelled(INDENT, "RTC power lost", YesNo(power.rtcPowerLost));
    out << Labelled(INDENT, "capsule", findings.capsule);
    out << Labelled(INDENT, "BootState", findings.bootState);
    out << Labelled(INDENT, "intrusion", findings.intrusion);
    out << Labelled(INDENT, "decided by", findings.decidedBy);
    out << Labelled(INDENT, "final", BootModeText(boot.bootMode));
    out << Labelled(INDENT, "NonS3BootPpi", findings.nonS3BootPpi ? "installed" : "not installed");
}

void MeFunctionsSection(std::ostream& out, const BootRecord& boot) {
    out << "ME functions (bus 0, device 22)\n";
    for (const MeFunctionRecord& me : boot.pch.meFunctions) {
        std::string state = "absent";
        if (me.present) {
            state = me.hidden ? "hidden" : "shown";
            // The first test asks whether an idle state was recorded at all, the second reads it:
            // a visible function gives "shown, idle", "shown, active" or, with nothing recorded,
            // just "shown". An absent function skips both.
            if (me.idle) {
                state += *me.idle ? ", idle" : ", active";
            }
        }
        // Function numbers from 5 up have no entry; the bounds test gives them an empty name
        // instead of reading past the array.
        const std::string_view name =
            me.function < ME_FUNCTION_NAMES.size() ? ME_FUNCTION_NAMES[me.function] : "";
        out << Labelled(INDENT, "function " + std::to_string(me.function),
                        std::string(name) + ": " + state);
    }
}

} // namespace sim
