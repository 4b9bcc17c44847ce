/*
 * Owns the peer PPI models and separates building them from publishing them. Construction already
 * places their tables and lists in guest memory; each Install method then hands one list to the
 * foundation, so the caller decides when and in what order PPIs appear.
 */
#include "peers/OtherModules.h"

namespace vboard {

OtherModules::OtherModules(PeiFoundation& foundation, const Scenario& scenario, const Clock& clock)
    : foundation_(foundation), variables_(foundation, scenario.variables), pcd_(foundation),
      capsule_(foundation, scenario.capsule), externalTuning_(foundation),
      resetRequest_(foundation, clock), cache_(foundation) {
    // The test is for presence, not value: a configured byte of 0 still creates the gate. Without
    // one, InstallOverrideGatePpi answers not found.
    if (scenario.memory.overrideGate) {
        overrideGate_.emplace(foundation, *scenario.memory.overrideGate);
    }
}

StatusCode OtherModules::InstallVariablePpi() {
    return foundation_.ppis().Install(variables_.List(), false);
}

StatusCode OtherModules::InstallPcdPpi() {
    return foundation_.ppis().Install(pcd_.List(), false);
}

StatusCode OtherModules::InstallCapsulePpi() {
    return foundation_.ppis().Install(capsule_.List(), false);
}

StatusCode OtherModules::InstallExternalTuningPpi() {
    return foundation_.ppis().Install(externalTuning_.List(), false);
}

StatusCode OtherModules::InstallResetRequestPpi() {
    return foundation_.ppis().Install(resetRequest_.List(), false);
}

StatusCode OtherModules::InstallCachePpi() {
    return foundation_.ppis().Install(cache_.List(), false);
}

StatusCode OtherModules::InstallOverrideGatePpi() {
    return overrideGate_ ? foundation_.ppis().Install(overrideGate_->List(), false)
                         : STATUS_NOT_FOUND;
}

} // namespace vboard
