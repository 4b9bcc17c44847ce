// Collecting the PCH's locks and decodes into a boot's record when the boot has ended.
#pragma once

#include "LockObservations.h"
#include "devices/BoardModels.h"
#include "scenario/Scenario.h"

namespace vboard {

LockObservations ObserveLocks(BoardModels& models, const Scenario& scenario);

} // namespace vboard
