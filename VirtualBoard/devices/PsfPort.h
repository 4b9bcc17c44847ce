// The PCH's primary fabric segment 1 (sideband port 0xBA): the function-disable registers of the
// management engine's five functions, at base + 0x1C with the base by function and PCH series.
// Setting bit 8 hides the function from the processor; clearing it shows the function again.
// Mirrors the module's ME device table: the bases are written here again, not taken from the
// module, so that a wrong base on the module's side misses the register here.
#pragma once

#include "bus/Bus.h"
#include "devices/MeDevice.h"
#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t SIDEBAND_PSF1 = 0xBA;
inline constexpr uint32_t PSF_FUNCTION_DISABLE = 1u << 8;

// The function-disable register of ME function 0..4 on a PCH of `series` (1, 2 or 3).
uint32_t PsfMeFunctionRegister(uint32_t series, uint8_t function);

class PsfPort : public RegisterBlock {
public:
    PsfPort(uint32_t series, MeDevice& me);

private:
    void Apply(uint8_t function);

    uint32_t series_;
    MeDevice& me_;
};

} // namespace vboard
