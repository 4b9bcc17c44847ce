// The virtual board: clock, trace, bus, register models, the PEI foundation and the other
// modules' PPIs, assembled from one scenario. Boot() runs the module through its life on a guest
// backend: entry point, the main sequence when variable access appears, then permanent memory.
#pragma once

#include "BootRecord.h"
#include "bus/Bus.h"
#include "guest/Guest.h"
#include "scenario/Scenario.h"

#include <memory>

namespace vboard {

class BoardModels;    // register models of the devices
class PeiFoundation;  // services table, PPI database, HOB list, pool
class OtherModules;   // variable, PCD and further PPIs of other modules

class Board {
public:
    explicit Board(Scenario scenario);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Bus& bus() { return bus_; }
    Trace& trace() { return trace_; }
    Clock& clock() { return clock_; }
    const Scenario& scenario() const { return scenario_; }

    // Boots the module on `guest`, which must have been created on this board's bus.
    BootRecord Boot(Guest& guest);

private:
    Scenario scenario_;
    Clock clock_;
    Trace trace_;
    Bus bus_;
    std::unique_ptr<BoardModels> models_;
};

} // namespace vboard
