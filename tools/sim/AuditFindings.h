// The lock audit: every security-relevant lock and decode the boot leaves behind, as a firmware
// security checker lists them, each with the state expected of this boot, the state found on
// the board when the boot ended, and whose setting it is. A finding that is wrong marks the boot
// (AuditFindings::ok) but is not a defect of the run: the tool's exit status does not change.
#pragma once

#include "BootRecord.h"

#include <string>
#include <vector>

namespace sim {

struct AuditItem {
    std::string name{};     // "DMI secured-register lock", "TCO base lock", ...
    std::string owner{};    // who sets it on this boot: "module", "boot block"
    std::string expected{}; // the state this boot should leave
    std::string found{};    // the state the board held when the boot ended
    bool ok = true;
};

struct AuditFindings {
    std::vector<AuditItem> items; // in the order a checker lists them
    bool ok = true;               // every item as expected
};

AuditFindings FindAuditFindings(const vboard::BootRecord& boot);

} // namespace sim
