/*
 * Passes writes to the function-disable registers on to the ME device as hidden or shown
 * functions. The constructor and Apply both find a register through PsfMeFunctionRegister, so they
 * agree on its offset. The MeDevice is held by reference and must outlive the port.
 */
#include "devices/PsfPort.h"

#include "devices/PchIdentity.h"

#include <array>

namespace vboard {

namespace {

constexpr uint32_t FUNCTION_DISABLE_OFFSET = 0x1C;

struct PsfBases {
    uint32_t compact;
    uint32_t other;
};

// Rows are in function order: function 1 is at 0x81C on a compact PCH and at 0x41C otherwise.
constexpr std::array<PsfBases, ME_FUNCTION_COUNT> ME_PSF_BASES = {{
    {0xA00, 0x600},
    {0x800, 0x400},
    {0xC00, 0x800},
    {0xB00, 0x700},
    {0x700, 0x300},
}};

} // namespace

uint32_t PsfMeFunctionRegister(uint32_t series, uint8_t function) {
    const PsfBases& bases = ME_PSF_BASES.at(function);
    return (series == PCH_SERIES_COMPACT ? bases.compact : bases.other) + FUNCTION_DISABLE_OFFSET;
}

PsfPort::PsfPort(uint32_t series, MeDevice& me)
    : RegisterBlock(SIDEBAND_PORT_SIZE), series_(series), me_(me) {
    for (uint8_t function = 0; function < ME_FUNCTION_COUNT; ++function) {
        const uint32_t offset = PsfMeFunctionRegister(series_, function);
        Define(offset, 32, 0, PSF_FUNCTION_DISABLE);
        // `function` is captured by value because the hook runs after the loop has ended.
        OnWrite(offset, 4, [this, function] { Apply(function); });
    }
}

void PsfPort::Apply(uint8_t function) {
    me_.SetHidden(function,
                  (Get(PsfMeFunctionRegister(series_, function), 32) & PSF_FUNCTION_DISABLE) != 0);
}

} // namespace vboard
