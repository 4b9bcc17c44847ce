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
    return *board_;
}

BootRecord ReusableBoard::Boot(Scenario scenario) {
    return Reset(std::move(scenario)).Boot(guest_);
}

Board& ReusableBoard::board() {
    if (!board_) {
        throw std::logic_error("the reusable board has not been reset for a scenario yet");
    }
    return *board_;
}

} // namespace vboard
