/*
 * Builds three members of the JSON report from the record's PCH data: the chip's identity, the
 * boot mode decision and the ME functions. Raw observations are copied straight from the record,
 * while derived facts such as the deciding rule come from FindBootModeFindings, which the text
 * report uses too, so both give the same reasons.
 */
#include "PchJson.h"

#include "JsonForms.h"
#include "PchFindings.h"
#include "TextForms.h"

namespace sim {

using vboard::BootRecord;
using vboard::CapsuleState;
using vboard::MeFunctionRecord;
using vboard::PchIdentity;
using vboard::PchObservations;

namespace {

// "none" and "absent" differ: the first means the capsule PPI was there with nothing pending, the
// second that there was no such PPI.
std::string_view CapsuleName(CapsuleState state) {
    switch (state) {
    case CapsuleState::Absent:
        return "absent";
    case CapsuleState::NoCapsule:
        return "none";
    case CapsuleState::Pending:
        return "pending";
    }
    return "?";
}

} // namespace

Json PchJson(const BootRecord& boot) {
    const PchIdentity& pch = boot.pch.identity;
    return {{"device_id", pch.deviceId},   {"revision_id", pch.revisionId},
            {"series", pch.series},        {"stepping", pch.stepping},
            {"family", pch.family},        {"root_ports", pch.rootPorts},
            {"sata_ports", pch.sataPorts}, {"usb3_ports", pch.usb3Ports}};
}

// The BootState and intrusion values are written even on an S5 resume, when they played no part;
// boot_state_examined tells the reader which case applies.
Json BootModeDecisionJson(const BootRecord& boot) {
    const PchObservations& pch = boot.pch;
    const BootModeFindings findings = FindBootModeFindings(boot);
    return {{"at_entry", pch.modeAtEntry},
            {"wake_status", pch.powerOn.wakeStatus},
            {"sleep_type", pch.powerOn.sleepType},
            {"power_failure", pch.powerOn.powerFailure},
            {"rtc_power_lost", pch.powerOn.rtcPowerLost},
            {"capsule", CapsuleName(pch.capsule)},
            {"capsule_checks", pch.capsuleChecks},
            {"boot_state", OrNull(pch.bootState, HexBytes)},
            {"boot_state_examined", findings.stateExamined},
            {"intrusion", pch.powerOn.intrusion},
            {"intrusion_at_end", pch.intrusionAtEnd},
            {"wake_status_at_end", pch.wakeStatusAtEnd},
            {"decided_by", findings.decidedBy},
            {"final", boot.bootMode},
            {"non_s3_boot_ppi", findings.nonS3BootPpi}};
}

Json MeFunctionsJson(const BootRecord& boot) {
    // An explicit array makes an empty list come out as [], where a default-constructed value
    // would be null.
    Json functions = Json::array();
    for (const MeFunctionRecord& me : boot.pch.meFunctions) {
        functions.push_back({{"function", me.function},
                             {"present", me.present},
                             {"hidden", me.hidden},
                             {"idle", OrNull(me.idle)}});
    }
    return functions;
}

} // namespace sim
