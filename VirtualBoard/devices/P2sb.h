// The primary-to-sideband bridge, bus 0 device 31 function 1: the sideband window's BAR (0x10,
// 16 MiB aligned, upper half at 0x14) and memory-space enable. The bus decodes the sideband window
// at 0xFD000000 from power-on whatever the BAR holds: the module places it there first thing, and
// the board keeps what was programmed for the report and the tests.
//
// It also holds the sideband message interface (SidebandMessageInterface) and the hide bit
// (register 0xE1 bit 0): hidden, the configuration space reads as all ones and drops every write
// but those to 0xE1.
#pragma once

#include "devices/PciConfigSpace.h"
#include "devices/SidebandMessageInterface.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t P2SB_DEVICE = 31;
inline constexpr uint8_t P2SB_FUNCTION = 1;
inline constexpr uint32_t P2SB_SIDEBAND_BAR = 0x10;
inline constexpr uint32_t P2SB_HIDE = 0xE1;
inline constexpr uint8_t P2SB_HIDE_BIT = 1u << 0;

class P2sb : public PciConfigSpace {
public:
    P2sb(uint16_t deviceId, uint8_t revisionId);

    uint64_t MmioRead(uint32_t offset, unsigned width) override;
    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;

    bool Hidden() const { return (Get(P2SB_HIDE, 8) & P2SB_HIDE_BIT) != 0; }
    void SetHidden(bool hidden) { Set(P2SB_HIDE, 8, hidden ? P2SB_HIDE_BIT : 0); }
    SidebandMessageInterface& messages() { return messages_; }

private:
    SidebandMessageInterface messages_{*this};
};

} // namespace vboard
