// A virtual board powered on for the host build of the module, with nothing run yet: tests call
// module functions directly and look at the accesses they made.
#pragma once

#include "Board.h"
#include "BootSession.h"
#include "guest/HostGuest.h"
#include "scenario/Scenario.h"

#include <memory>
#include <vector>

struct PoweredBoard {
    explicit PoweredBoard(vboard::Scenario scenario = vboard::DefaultScenario())
        : board(std::move(scenario)), guest(vboard::MakeHostGuest()),
          session(board.PowerOn(*guest)) {}

    // The accesses made since the trace held `start` records.
    std::vector<vboard::TraceRecord> AccessesFrom(uint64_t start) {
        const auto& records = board.trace().Records();
        return {records.begin() + static_cast<std::ptrdiff_t>(start), records.end()};
    }
    uint64_t AccessCount() { return board.trace().Count(); }

    vboard::Board board;
    std::unique_ptr<vboard::Guest> guest;
    std::unique_ptr<vboard::BootSession> session;
};
