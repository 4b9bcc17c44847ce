// The PPIs of the firmware's other modules that the module calls, each installed by the board.
#pragma once

#include "bus/Clock.h"
#include "foundation/PeiFoundation.h"
#include "peers/CachePpiModel.h"
#include "peers/CapsulePpiModel.h"
#include "peers/ExternalTuningPpiModel.h"
#include "peers/OverrideGatePpiModel.h"
#include "peers/PcdPpiModel.h"
#include "peers/ReadOnlyVariablePpi.h"
#include "peers/ResetRequestPpiModel.h"
#include "scenario/Scenario.h"

#include <optional>

namespace vboard {

class OtherModules {
public:
    // `clock` times the calls of the PPIs that record when they were made.
    OtherModules(PeiFoundation& foundation, const Scenario& scenario, const Clock& clock);
    OtherModules(const OtherModules&) = delete;
    OtherModules& operator=(const OtherModules&) = delete;

    // Variable access appearing: the module's main sequence runs as its notification.
    StatusCode InstallVariablePpi();
    StatusCode InstallPcdPpi();
    StatusCode InstallCapsulePpi();
    StatusCode InstallExternalTuningPpi();
    StatusCode InstallResetRequestPpi();
    StatusCode InstallCachePpi();
    // Only when the scenario has the override-gate PPI.
    StatusCode InstallOverrideGatePpi();

    ReadOnlyVariablePpi& variables() { return variables_; }
    PcdPpiModel& pcd() { return pcd_; }
    CapsulePpiModel& capsule() { return capsule_; }
    ExternalTuningPpiModel& externalTuning() { return externalTuning_; }
    ResetRequestPpiModel& resetRequest() { return resetRequest_; }
    CachePpiModel& cache() { return cache_; }
    // Null when the scenario has no override-gate PPI.
    const OverrideGatePpiModel* overrideGate() const {
        return overrideGate_ ? &*overrideGate_ : nullptr;
    }

private:
    PeiFoundation& foundation_;
    ReadOnlyVariablePpi variables_;
    PcdPpiModel pcd_;
    CapsulePpiModel capsule_;
    ExternalTuningPpiModel externalTuning_;
    ResetRequestPpiModel resetRequest_;
    CachePpiModel cache_;
    std::optional<OverrideGatePpiModel> overrideGate_;
};

} // namespace vboard
