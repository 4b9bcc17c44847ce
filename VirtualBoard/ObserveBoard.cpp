#include "ObserveBoard.h"

namespace vboard {

BoardObservations ObserveBoard(BoardModels& models) {
    BoardObservations observed;
    observed.smbus = models.smbusHost().Transactions();
    observed.smbusStuckReads = models.smbusHost().StuckBusyReads();
    observed.strap = models.boardController().Strap();
    observed.strapReads = models.boardController().StrapReads();
    observed.superIoWrites = models.superIo().Writes();
    observed.consoleControl = models.boardController().ConsoleControl();
    observed.consoleConfig = models.boardController().ConsoleConfig();
    return observed;
}

} // namespace vboard
