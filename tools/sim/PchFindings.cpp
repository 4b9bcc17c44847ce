/*
 * Works out, from a finished boot record, why the boot ended in its boot mode, and words the
 * reasons for the reports. FindBootModeFindings first derives the mode that stood before the
 * capsule and BootState counted, then uses that one value to tell whether BootState was examined
 * and, through DecidedBy, to explain the final mode. The final mode is taken from the record and
 * not recomputed, so the branches here have to follow the module's own rules.
 */
#include "PchFindings.h"

#include "Records.h"
#include "TextForms.h"
#include "devices/AcpiIo.h"
#include "pi/Guids.h"
#include "scenario/PiNames.h"

namespace sim {

using vboard::BootRecord;
using vboard::CapsuleState;
using vboard::PCH_SERIES_COMPACT;
using vboard::PCH_SERIES_FULL;
using vboard::PchObservations;
using vboard::PM1_SLEEP_TYPE_S3;
using vboard::PM1_SLEEP_TYPE_S4;
using vboard::PM1_SLEEP_TYPE_S5;
using vboard::PowerOnScenario;
using vboard::PpiRecord;

namespace {

// A matching GUID alone is not enough: a PPI that something other than the module installed does
// not count.
bool Installed(const BootRecord& boot, const Guid& guid) {
    for (const PpiRecord& ppi : boot.ppis) {
        if (ppi.installedByModule && SameGuid(ppi.guid, guid)) {
            return true;
        }
    }
    return false;
}

std::string SleepStateName(uint8_t sleepType) {
    switch (sleepType) {
    case PM1_SLEEP_TYPE_S3:
        return "S3";
    case PM1_SLEEP_TYPE_S4:
        return "S4";
    case PM1_SLEEP_TYPE_S5:
        return "S5";
    default:
        return "no resume state";
    }
}

std::string WakeText(const PowerOnScenario& power) {
    if (!power.wakeStatus) {
        return "clear";
    }
    const std::string woke = "set, sleep type " + std::to_string(power.sleepType) + " (" +
                             SleepStateName(power.sleepType) + ")";
    // Either kind of power loss voids the wake. ModeBeforeFinalizing applies the same condition,
    // and the two must change together or the wake text will contradict the decision.
    if (power.powerFailure || power.rtcPowerLost) {
        return woke + ", cleared: power failed since";
    }
    return woke;
}

std::string CapsuleText(const PchObservations& pch) {
    // Only a count of exactly 1 is singular, so 0 gives "checked 0 times". The absent case leaves
    // the count out.
    const std::string checked = ", checked " + std::to_string(pch.capsuleChecks) + " time" +
                                (pch.capsuleChecks == 1 ? "" : "s");
    switch (pch.capsule) {
    case CapsuleState::Absent:
        return "no capsule PPI";
    case CapsuleState::NoCapsule:
        return "none pending" + checked;
    case CapsuleState::Pending:
        return "update pending" + checked;
    }
    return "?";
}

// The mode before the capsule and BootState are weighed: the wake's sleep state replaces the
// foundation's mode, and a lost RTC replaces both.
BootMode ModeBeforeFinalizing(const PchObservations& pch) {
    const PowerOnScenario& power = pch.powerOn;
    BootMode mode = pch.modeAtEntry;
    if (power.wakeStatus && !power.powerFailure && !power.rtcPowerLost) {
        switch (power.sleepType) {
        case PM1_SLEEP_TYPE_S3:
            mode = BOOT_ON_S3_RESUME;
            break;
        case PM1_SLEEP_TYPE_S4:
            mode = BOOT_ON_S4_RESUME;
            break;
        case PM1_SLEEP_TYPE_S5:
            mode = BOOT_ON_S5_RESUME;
            break;
        // Other sleep types carry no resume mode, so the foundation's mode stands although the
        // wake status is set.
        default:
            break;
        }
    }
    // A lost RTC wins over everything above. A power failure alone only discards the wake and
    // leaves the mode at entry.
    return power.rtcPowerLost ? BOOT_WITH_DEFAULT_SETTINGS : mode;
}

// The order of the tests matters: the variable must exist and be one byte long before that byte is
// read. Two zero bytes do not count as clean, nor does a single 0 after the chassis was opened.
bool BootStateClean(const PchObservations& pch) {
    return pch.bootState && pch.bootState->size() == 1 && (*pch.bootState)[0] == 0 &&
           !pch.powerOn.intrusion;
}

// Starts from the recorded final mode and picks among the causes that can lead to it. The mode
// before finalizing is needed because the same final mode can stem from different inputs.
std::string DecidedBy(const BootRecord& boot, BootMode beforeFinalizing) {
    const PchObservations& pch = boot.pch;
    switch (boot.bootMode) {
    case BOOT_WITH_DEFAULT_SETTINGS:
        return pch.powerOn.rtcPowerLost ? "the real-time clock lost power"
                                        : "the foundation's mode at entry";
    case BOOT_ON_FLASH_UPDATE:
        return "an update capsule is pending";
    case BOOT_ON_S3_RESUME:
    case BOOT_ON_S4_RESUME:
        // The wake is named only if it changed the mode. When the foundation already entered with
        // S3 and the wake gives S3 too, the values are equal and the foundation gets the credit.
        return beforeFinalizing != pch.modeAtEntry
                   ? "the wake from " + SleepStateName(pch.powerOn.sleepType)
                   : "the foundation's mode at entry, which outranks a configuration boot";
    case BOOT_ASSUMING_NO_CONFIGURATION_CHANGES:
        return "BootState 0 and no chassis intrusion";
    case BOOT_WITH_FULL_CONFIGURATION:
        // This must come before the intrusion test, because an S5 resume does not look at
        // intrusion or BootState.
        if (beforeFinalizing == BOOT_ON_S5_RESUME) {
            return "an S5 resume boots with full configuration";
        }
        if (pch.powerOn.intrusion) {
            return "the chassis was opened";
        }
        return pch.bootState ? "BootState is not a single 0 byte: the last boot did not complete"
                             : "no BootState variable";
    default:
        return "the foundation's mode at entry, which ranks above every candidate or is not "
               "ranked at all";
    }
}

} // namespace

std::string_view PchSeriesName(uint32_t series) {
    switch (series) {
    case PCH_SERIES_FULL:
        return "full";
    case PCH_SERIES_COMPACT:
        return "compact";
    default:
        return "unsupported";
    }
}

BootModeFindings FindBootModeFindings(const BootRecord& boot) {
    const PchObservations& pch = boot.pch;
    const PowerOnScenario& power = pch.powerOn;
    const BootMode beforeFinalizing = ModeBeforeFinalizing(pch);
    BootModeFindings findings;
    findings.wake = WakeText(power);
    findings.capsule = CapsuleText(pch);
    findings.stateExamined = beforeFinalizing != BOOT_ON_S5_RESUME;
    if (!findings.stateExamined) {
        findings.bootState = "not looked at on an S5 resume";
    } else if (!pch.bootState) {
        findings.bootState = "no variable (counts as 1)";
    } else {
        // The suffix also depends on intrusion: a single 0 byte with an opened chassis prints
        // without it.
        findings.bootState = HexBytes(*pch.bootState) + (BootStateClean(pch) ? ", clean" : "");
    }
    if (!power.intrusion) {
        findings.intrusion = "none";
    } else {
        // The status is compared at two moments: set at power-on and still set at the end means
        // that nobody acknowledged it.
        findings.intrusion =
            pch.intrusionAtEnd ? "detected, left set" : "detected, acknowledged by the module";
    }
    findings.decidedBy = DecidedBy(boot, beforeFinalizing);
    findings.nonS3BootPpi = Installed(boot, NON_S3_BOOT_PPI_GUID);
    return findings;
}

} // namespace sim
