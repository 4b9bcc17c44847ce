// What the report says about the PCH and the boot mode, read back from what the board presented
// and what the boot published: the boot mode's inputs in the order the module weighs them, the
// rule that settled the final mode, and whether NonS3BootPpi was installed.
#pragma once

#include "BootRecord.h"

#include <string>

namespace sim {

struct BootModeFindings {
    std::string wake;      // the wake status and sleep type, and what became of them
    std::string capsule;   // the capsule PPI and its answer
    std::string bootState; // the BootState variable, or why it was not looked at
    std::string intrusion; // the chassis-intrusion status, and whether it was acknowledged
    std::string decidedBy; // the rule that gave the final mode
    bool nonS3BootPpi = false;
    bool stateExamined = true; // BootState and intrusion are not looked at on an S5 resume
};

BootModeFindings FindBootModeFindings(const vboard::BootRecord& boot);

// "full", "compact" or "unsupported".
std::string_view PchSeriesName(uint32_t series);

} // namespace sim
