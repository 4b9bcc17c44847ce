// What the GPIO step's devices hold at the end of a boot: every pad of the board's communities,
// the GPE group mapping, the P2SB's messages, the I2C transfers of controller 4 and the
// expanders' registers.
#pragma once

#include "devices/GpioCommunity.h"
#include "devices/I2cHostController.h"
#include "devices/SidebandMessageInterface.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vboard {

struct GpioPadObservation {
    GpioPadState state;
    bool programmed = false; // the module wrote its DW0 or DW1
};

struct GpeMapObservation {
    uint8_t portId = 0;
    uint32_t value = 0; // community register 0x10; bits 19:8 the group map
};

struct ExpanderObservation {
    uint8_t address = 0;
    uint32_t output = 0;
    uint32_t polarity = 0;
    uint32_t configuration = 0;
};

struct GpioObservations {
    std::vector<GpioPadObservation> pads; // every pad of the board, by pad id
    std::optional<uint32_t> pwrmGpeMap;   // PWRM + 0x120, while the PWRM block decodes
    std::vector<GpeMapObservation> communities;
    bool p2sbHidden = false;
    std::vector<SidebandMessage> sidebandMessages;
    std::optional<uint32_t> i2cBase; // where controller 4 decodes; empty when it is absent
    std::vector<I2cTransaction> i2c;
    std::vector<ExpanderObservation> expanders; // by address
};

} // namespace vboard
