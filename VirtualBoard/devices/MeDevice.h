// The management engine's PCI device, bus 0 device 22: the three host-interface (HECI) functions
// 0, 1 and 4 and the two other functions 2 and 3. A function the scenario leaves out never
// answers; one hidden through its PSF function-disable bit stops answering until it is shown
// again (its configuration space and its BAR read all ones and show as unclaimed).
#pragma once

#include "bus/Bus.h"
#include "devices/HeciFunction.h"
#include "devices/MeAuxFunction.h"
#include "scenario/Scenario.h"

#include <array>
#include <cstdint>

namespace vboard {

inline constexpr uint8_t ME_FUNCTION_COUNT = 5;

// Functions 0, 1 and 4 are host interfaces (HECI); 2 and 3 are not.
constexpr bool IsHeciFunction(uint8_t function) {
    return function == 0 || function == 1 || function == 4;
}

class MeDevice {
public:
    // The functions' device ids share the LPC device id's family byte (0xA1xx or 0x9Dxx).
    MeDevice(uint16_t lpcDeviceId, uint8_t revisionId, const MeScenario& scenario);
    MeDevice(const MeDevice&) = delete;
    MeDevice& operator=(const MeDevice&) = delete;

    void Attach(Bus& bus);

    bool Present(uint8_t function) const {
        return function < ME_FUNCTION_COUNT && present_[function];
    }
    bool Hidden(uint8_t function) const {
        return function < ME_FUNCTION_COUNT && hidden_[function];
    }
    void SetHidden(uint8_t function, bool hidden);

    // A HECI function; std::out_of_range for any other.
    HeciFunction& heci(uint8_t function);
    // Any function 0..4, present or not; std::out_of_range past 4.
    PciConfigSpace& function(uint8_t function);

private:
    HeciFunction heci0_;
    HeciFunction heci1_;
    MeAuxFunction storage_;
    MeAuxFunction serial_;
    HeciFunction heci4_;
    std::array<bool, ME_FUNCTION_COUNT> present_{};
    std::array<bool, ME_FUNCTION_COUNT> hidden_{};
    Bus* bus_ = nullptr;
};

} // namespace vboard
