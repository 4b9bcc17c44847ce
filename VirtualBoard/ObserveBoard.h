// Collecting what the identification and console devices saw into a boot's record.
#pragma once

#include "BootRecord.h"
#include "devices/BoardModels.h"

namespace vboard {

BoardObservations ObserveBoard(BoardModels& models);

} // namespace vboard
