/*
 * Works bit by bit, lowest bit first, without a table; empty input gives 0.
 */
#include "foundation/Crc32.h"

namespace vboard {

uint32_t Crc32(std::span<const std::byte> bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (std::byte byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

} // namespace vboard
