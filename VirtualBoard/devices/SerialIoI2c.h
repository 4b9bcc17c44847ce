// Serial-I/O I2C controller 4 (bus 0, device 25, function 2), behind which the board's GPIO
// expanders hang: its configuration space, with BAR0 (a 64-bit memory BAR) where the boot block
// placed it, and its host controller's registers decoded at BAR0.
#pragma once

#include "bus/Bus.h"
#include "devices/DecodeWindow.h"
#include "devices/I2cHostController.h"
#include "devices/PciConfigSpace.h"
#include "devices/SmbusBus.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t SERIAL_IO_I2C4_DEVICE = 25;
inline constexpr uint8_t SERIAL_IO_I2C4_FUNCTION = 2;
inline constexpr uint32_t SERIAL_IO_I2C4_BAR_POWER_ON = 0xFE028000;

class SerialIoI2c : public PciConfigSpace {
public:
    SerialIoI2c(uint16_t deviceId, uint8_t revisionId, SmbusBus& wire);

    void Attach(Bus& bus);
    I2cHostController& host() { return host_; }
    std::optional<uint32_t> Base() const { return window_.Base(); }

private:
    void PlaceRegisters();

    I2cHostController host_;
    MmioDecodeWindow window_;
};

} // namespace vboard
