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

    // Powers the board off and on again for `scenario`: what follows is what follows building
    // Board(scenario), access for access. The models are built anew, on the register arrays the
    // old ones gave back zeroed; the trace is emptied and keeps its record storage; the bus is
    // the same object with none of its claims, processor state or waits left, so a guest built
    // on it stays bound to it. No boot session may be alive.
    void Reset(Scenario scenario);
    // Powers the board off until the next Reset: the models, the scenario, the bus's claims and
    // the trace's records are given back, the register arrays and the record storage kept. A
    // caller that boots over and over ends each boot holding only what the next one reuses (so
    // libFuzzer, which runs an input again when it ends holding more blocks than it began with,
    // sees every boot give back what it took). No boot session may be alive; until the next Reset
    // the board has no models, so neither models(), Boot nor PowerOn may be called.
    void PowerOff();

    // Boots the module on `guest`, which must have been created on this board's bus. A platform
    // reset ends the boot (BootRecord::reset); so does an abort or a guest fault, with a defect.
    BootRecord Boot(Guest& guest);

    // Powers the board on for `guest` without running the module, for tests that call module
    // functions directly; the host build stays bound to this bus while the session lives.
    std::unique_ptr<BootSession> PowerOn(Guest& guest);

private:
    // Builds the models for scenario_ and attaches them to the bus at power-on.
    void PowerUpModels();

    Scenario scenario_;
    Clock clock_;
    Trace trace_;
    Bus bus_;
    RegisterStore registers_; // outlives the models, whose arrays it keeps
    std::unique_ptr<BoardModels> models_;
};

} // namespace vboard
