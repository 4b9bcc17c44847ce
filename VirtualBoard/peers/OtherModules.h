// The PPIs of the firmware's other modules that the module calls, each installed by the board.
#pragma once

#include "foundation/PeiFoundation.h"
#include "peers/CapsulePpiModel.h"
#include "peers/PcdPpiModel.h"
#include "peers/ReadOnlyVariablePpi.h"
#include "peers/ResetRequestPpiModel.h"
#include "scenario/Scenario.h"

namespace vboard {

class OtherModules {
public:
    OtherModules(PeiFoundation& foundation, const Scenario& scenario);
    OtherModules(const OtherModules&) = delete;
    OtherModules& operator=(const OtherModules&) = delete;

    // Variable access appearing: the module's main sequence runs as its notification.
    StatusCode InstallVariablePpi();
    StatusCode InstallPcdPpi();
    StatusCode InstallCapsulePpi();
    StatusCode InstallResetRequestPpi();

    ReadOnlyVariablePpi& variables() { return variables_; }
    PcdPpiModel& pcd() { return pcd_; }
    CapsulePpiModel& capsule() { return capsule_; }
    ResetRequestPpiModel& resetRequest() { return resetRequest_; }

private:
    PeiFoundation& foundation_;
    ReadOnlyVariablePpi variables_;
    PcdPpiModel pcd_;
    CapsulePpiModel capsule_;
    ResetRequestPpiModel resetRequest_;
};

} // namespace vboard
