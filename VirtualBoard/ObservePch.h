// Collecting the PCH's identity, the state boot-mode determination found and left, and the ME
// functions' visibility into a boot's record.
#pragma once

#include "BootRecord.h"
#include "devices/BoardModels.h"
#include "peers/OtherModules.h"
#include "scenario/Scenario.h"

namespace vboard {

PchObservations ObservePch(BoardModels& models, const Scenario& scenario, OtherModules& modules);

} // namespace vboard
