// The devices the module's GPIO step drives: the four GPIO communities laid out for the board's
// PCH series, and serial-I/O I2C controller 4 with the GPIO expanders on its bus.
#pragma once

#include "bus/Bus.h"
#include "devices/GpioCommunity.h"
#include "devices/I2cExpander.h"
#include "devices/P2sb.h"
#include "devices/SerialIoI2c.h"
#include "devices/SmbusBus.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vboard {

inline constexpr uint8_t SERIAL_IO_I2C4_DEVICE_ID_LOW = 0x64;

class GpioModels {
public:
    // `compactPch`: the communities have the compact series' group layout.
    GpioModels(const Scenario& scenario, bool compactPch);
    GpioModels(const GpioModels&) = delete;
    GpioModels& operator=(const GpioModels&) = delete;

    // Maps the communities and, when present, the I2C controller; hands the P2SB its message
    // targets and the scenario's hidden and stuck-busy states.
    void Attach(Bus& bus, P2sb& p2sb);

    const std::vector<std::unique_ptr<GpioCommunity>>& communities() const { return communities_; }
    // Null for a port id that holds no community.
    GpioCommunity* community(uint8_t portId);
    // Nothing for a pad of no group of this board's layout.
    std::optional<GpioPadState> Pad(uint32_t padId) const;

    bool i2cPresent() const { return i2cPresent_; }
    SerialIoI2c& i2c() { return i2c_; }
    // The expanders by 7-bit address.
    const std::map<uint8_t, std::unique_ptr<I2cExpander>>& expanders() const { return expanders_; }

private:
    bool p2sbHidden_;
    bool sidebandBusy_;
    std::vector<std::unique_ptr<GpioCommunity>> communities_;
    bool i2cPresent_;
    SmbusBus i2cWire_;
    SerialIoI2c i2c_;
    std::map<uint8_t, std::unique_ptr<I2cExpander>> expanders_;
};

} // namespace vboard
