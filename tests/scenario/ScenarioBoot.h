// Whole boots of a scenario on one backend, with the trace kept for inspection.
#pragma once

#include "Board.h"
#include "BootRecord.h"
#include "devices/BoardModels.h"
#include "guest/HostGuest.h"
#include "scenario/Scenario.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ScenarioBoot {
    vboard::BootRecord record;
    std::vector<vboard::TraceRecord> trace;
    uint64_t digest = 0;
};

// `powerOn` adjusts the board's models before the module runs (wake status, power loss...).
inline ScenarioBoot BootScenario(const std::string& backend, vboard::Scenario scenario,
                                 const std::function<void(vboard::BoardModels&)>& powerOn = {}) {
    vboard::Board board(std::move(scenario));
    if (powerOn) {
        powerOn(board.models());
    }
    if (backend != "host") {
        throw std::invalid_argument("no backend " + backend);
    }
    const std::unique_ptr<vboard::Guest> guest = vboard::MakeHostGuest();
    ScenarioBoot boot;
    boot.record = board.Boot(*guest);
    boot.trace = board.trace().Records();
    boot.digest = board.trace().Digest();
    return boot;
}

// The backends every whole-boot test runs on.
inline const std::vector<std::string> BACKENDS = {"host"};
