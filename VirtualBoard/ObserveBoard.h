// Collecting what the identification and console devices saw into a boot's record.
#pragma once

#include "BootRecord.h"
#include "devices/BoardModels.h"

#include <cstddef>
#include <limits>

namespace vboard {

// Only the first `smbusTransactions` transactions of the host controller are copied.
BoardObservations ObserveBoard(BoardModels& models,
                               size_t smbusTransactions = std::numeric_limits<size_t>::max());

} // namespace vboard
