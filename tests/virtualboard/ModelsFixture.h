// A bus with every register model of the board attached, for tests that drive the models the
// way the module does: through bus accesses.
#pragma once

#include "bus/Bus.h"
#include "devices/BoardModels.h"
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

namespace vboard {

inline constexpr uint32_t ConfigAddress(uint32_t device, uint32_t function, uint32_t reg) {
    return PCI_EXPRESS_WINDOW_BASE + device * 0x8000 + function * 0x1000 + reg;
}

class ModelsFixture : public ::testing::Test {
protected:
    explicit ModelsFixture(Scenario s = Scenario{})
        : scenario(std::move(s)), models(scenario, clock) {
        models.Attach(bus);
    }

    uint64_t Config(uint32_t device, uint32_t function, uint32_t reg, unsigned width) {
        return bus.MemRead(ConfigAddress(device, function, reg), width);
    }
    void SetConfig(uint32_t device, uint32_t function, uint32_t reg, unsigned width,
                   uint64_t value) {
        bus.MemWrite(ConfigAddress(device, function, reg), width, value);
    }
    bool LastUnclaimed() const { return trace.Records().back().unclaimed; }

    Scenario scenario;
    Clock clock;
    Trace trace;
    Bus bus{clock, trace};
    BoardModels models;
};

} // namespace vboard
