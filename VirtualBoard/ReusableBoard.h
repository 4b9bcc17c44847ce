// One board and one host guest kept from boot to boot, for programs that boot scenario after
// scenario in one process (the benchmark, fuzz targets). Each boot resets the board to power-on
// for its scenario (Board::Reset) and restarts the guest (HostGuest::Restart) instead of building
// new ones: the models are built again on the register arrays the last ones gave back zeroed,
// the trace keeps its record storage, the guest its RAM regions. A boot here is the boot a new
// Board and a new host guest give, record for record and byte for byte of RAM; only the work of
// allocating, zeroing and freeing is saved.
//
// A fuzz target keeps one for the process:
//     static vboard::ReusableBoard reusable;
//     vboard::Board& board = reusable.Reset(ScenarioFrom(data, size));
//     ... adjust board.models() as after constructing a Board ...
//     const vboard::BootRecord boot = board.Boot(reusable.guest());
//     reusable.PowerOff(); // once nothing of the board or its RAM is needed
// Like every host boot it binds the module to the board's bus for the boot: one at a time per
// process.
#pragma once

#include "Board.h"
#include "BootRecord.h"
#include "guest/HostGuest.h"
#include "scenario/Scenario.h"

#include <optional>

namespace vboard {

class ReusableBoard {
public:
    ReusableBoard() = default;
    ReusableBoard(const ReusableBoard&) = delete;
    ReusableBoard& operator=(const ReusableBoard&) = delete;

    // The board at power-on for `scenario`, and the guest restarted for it: what a new Board
    // and a new host guest are. Both stay valid until the next Reset.
    Board& Reset(Scenario scenario);
    // Reset(scenario), then the boot on the guest.
    BootRecord Boot(Scenario scenario);
    // After a boot whose board and RAM the caller needs no more: the board powered off
    // (Board::PowerOff) and the guest restarted, so that nothing of the boot stays allocated but
    // the storage the next boot reuses. board() throws until the next Reset.
    void PowerOff();

    // The board of the last Reset; std::logic_error before the first and after a PowerOff.
    Board& board();
    HostGuest& guest() { return guest_; }
    // How many boards Reset handed out by resetting the kept one rather than building it.
    uint64_t Resets() const { return resets_; }

private:
    HostGuest guest_;
    std::optional<Board> board_;
    bool poweredOn_ = false;
    uint64_t resets_ = 0;
};

} // namespace vboard
