// Sideband messages through the P2SB's message interface (bus 0, device 31, function 1), for
// registers that the sideband window cannot write.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t SIDEBAND_BUSY_POLL_LIMIT = 0x0FFFFFFF;
// The response code before the P2SB has answered.
inline constexpr uint8_t SIDEBAND_RESPONSE_PENDING = 4;

// A GPIO-lock write (opcode 0x13) of *data to `offset` at `portId`. A hidden P2SB is revealed for
// the message and hidden again. STATUS_DEVICE_ERROR when the interface stays busy for
// SIDEBAND_BUSY_POLL_LIMIT reads or answers with a non-zero response, which *response holds.
[[nodiscard]] StatusCode SendSidebandMessage(uint8_t portId, uint64_t offset, const uint32_t* data,
                                             uint8_t* response);
