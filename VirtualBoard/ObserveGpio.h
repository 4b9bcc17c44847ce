// Collecting what the GPIO step's devices hold into a boot's record.
#pragma once

#include "GpioObservations.h"
#include "devices/BoardModels.h"

namespace vboard {

GpioObservations ObserveGpio(BoardModels& models);

} // namespace vboard
