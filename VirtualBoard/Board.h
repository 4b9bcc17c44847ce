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

class BoardModels;   // register models of the devices
class PeiFoundation; // services table, PPI database, HOB list, pool
class OtherModules;  // variable, PCD and further PPIs of other modules
class BootSession;   // one boot on one guest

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
    BoardModels& models();

    // Boots the module on `guest`, which must have been created on this board's bus. A platform
    // reset ends the boot (BootRecord::reset); so does an abort or a guest fault, with a defect.
    BootRecord Boot(Guest& guest);

    // Powers the board on for `guest` without running the module, for tests that call module
    // functions directly; the host build stays bound to this bus while the session lives.
    std::unique_ptr<BootSession> PowerOn(Guest& guest);

private:
    Scenario scenario_;
    Clock clock_;
    Trace trace_;
    Bus bus_;
    std::unique_ptr<BoardModels> models_;
};

} // namespace vboard
