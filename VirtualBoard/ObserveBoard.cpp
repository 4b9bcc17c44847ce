/*
 * Copies what the SMBus host, board controller and Super I/O models hold into one plain record, so
 * a caller can keep it apart from the live models.
 */
#include "ObserveBoard.h"

#include <algorithm>

namespace vboard {

BoardObservations ObserveBoard(BoardModels& models, size_t smbusTransactions) {
    BoardObservations observed;
    const auto& transactions = models.smbusHost().Transactions();
    // Clamping to the list's size keeps the end iterator in range: the default limit, the largest
    // size_t, then means the whole list.
    observed.smbus.assign(transactions.begin(),
                          transactions.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                     smbusTransactions, transactions.size())));
    observed.smbusStuckReads = models.smbusHost().StuckBusyReads();
    observed.strap = models.boardController().Strap();
    observed.strapReads = models.boardController().StrapReads();
    observed.superIoWrites = models.superIo().Writes();
    observed.consoleControl = models.boardController().ConsoleControl();
    observed.consoleConfig = models.boardController().ConsoleConfig();
    return observed;
}

} // namespace vboard
