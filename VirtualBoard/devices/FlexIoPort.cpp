/*
 * Stores the lane owner codes as read-only words and extracts a single lane's code from them.
 */
#include "devices/FlexIoPort.h"

namespace vboard {

namespace {

constexpr uint32_t LANES_PER_WORD = 8;

} // namespace

FlexIoPort::FlexIoPort(const std::array<uint32_t, FLEXIBLE_IO_LANE_OWNER_WORDS>& laneOwners)
    : RegisterBlock(SIDEBAND_PORT_SIZE) {
    for (uint32_t word = 0; word < FLEXIBLE_IO_LANE_OWNER_WORDS; ++word) {
        Define(FLEXIBLE_IO_LANE_OWNERS + 4 * word, 32, laneOwners[word]);
    }
}

uint8_t FlexIoPort::LaneOwner(uint32_t lane) const {
    const uint64_t word = Get(FLEXIBLE_IO_LANE_OWNERS + 4 * (lane / LANES_PER_WORD), 32);
    // Lane 13 is in the word at 0x254, bits 23:20; lanes must stay below 64.
    return static_cast<uint8_t>(word >> (4 * (lane % LANES_PER_WORD)) & 0xF);
}

} // namespace vboard
