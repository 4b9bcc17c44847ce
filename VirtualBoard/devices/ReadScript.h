// Scripted answers of a device's registers, for faults that no state of the model gives: a host
// status that reads busy for the next 40 reads, a done bit that shows before the transfer ended
// or long after, a bit that flaps, an error or abort bit out of nowhere, a data byte that comes
// back wrong.
//
// A step (ScriptedRead, scenario/Scenario.h) names a register (its offset in the device), the bits
// it replaces, their value, and how many reads of that register it holds for (for ever without a
// count). A register's steps apply
// one after the other, each to as many reads as it counts; other registers' steps do not advance
// it. Bits outside a step's mask, and every read after the register's last step, come from the
// model as usual. A script changes only what a read returns, never the model's state: a transfer
// still runs, and a written 1 still clears the status bit the model holds.
#pragma once

#include "scenario/Scenario.h"

#include <cstdint>
#include <vector>

namespace vboard {

class ReadScript {
public:
    ReadScript() = default;
    explicit ReadScript(std::vector<ScriptedRead> steps);

    // What a read of the register at `offset` returns, the model having answered `modelValue`;
    // counts the read against the register's current step.
    uint64_t Answer(uint32_t offset, uint64_t modelValue);
    bool Empty() const { return registers_.empty(); }
    // Reads that a step changed or held (a step whose mask is 0 counts as well).
    uint64_t ScriptedReads() const { return scriptedReads_; }

private:
    struct Register {
        uint32_t offset;
        std::vector<ScriptedRead> steps;
        size_t step = 0;   // the step now holding
        uint32_t held = 0; // reads that step has answered
    };

    std::vector<Register> registers_;
    uint64_t scriptedReads_ = 0;
};

} // namespace vboard
