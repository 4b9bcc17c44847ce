/*
 * Builds the board on the first Reset and resets that same board on later ones, restarting the
 * guest each time; poweredOn_ makes board() throw between a PowerOff and the next Reset.
 */
#include "ReusableBoard.h"

#include <stdexcept>
#include <utility>

namespace vboard {

Board& ReusableBoard::Reset(Scenario scenario) {
    guest_.Restart();
    if (board_) {
        board_->Reset(std::move(scenario));
        ++resets_;
    } else {
        board_.emplace(std::move(scenario));
    }
    poweredOn_ = true;
    return *board_;
}

void ReusableBoard::PowerOff() {
    if (board_) {
        board_->PowerOff();
    }
    // board_ stays filled, so the next Reset reuses it.
    poweredOn_ = false;
    guest_.Restart();
}

BootRecord ReusableBoard::Boot(Scenario scenario) {
    return Reset(std::move(scenario)).Boot(guest_);
}

Board& ReusableBoard::board() {
    if (!poweredOn_) {
        throw std::logic_error("the reusable board is not powered on for a scenario");
    }
    return *board_;
}

} // namespace vboard
