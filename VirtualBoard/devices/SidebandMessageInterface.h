// The P2SB's sideband message interface, in its configuration space: address (0xD0: port id in
// bits 31:24, offset bits 15:0), data (0xD4), status (0xD8: bit 0 busy, which a write of 1 starts
// the message with, bits 2:1 the response, bits 15:8 the opcode), routing (0xDA: byte enables in
// bits 15:12) and extended address (0xDC: offset bits 31:16).
//
// The message completes at once. Only GPIO lock messages (opcode 0x13) to a target that takes
// them succeed (response 0); anything else is answered as unsuccessful (response 1). A stuck
// interface never leaves busy.
#pragma once

#include "devices/RegisterBlock.h"
#include "devices/SidebandMessageTarget.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vboard {

inline constexpr uint32_t SBI_ADDRESS = 0xD0;
inline constexpr uint32_t SBI_DATA = 0xD4;
inline constexpr uint32_t SBI_STATUS = 0xD8;
inline constexpr uint32_t SBI_ROUTING = 0xDA;
inline constexpr uint32_t SBI_EXTENDED_ADDRESS = 0xDC;

inline constexpr uint16_t SBI_STATUS_BUSY = 1u << 0;
inline constexpr uint8_t SBI_OPCODE_GPIO_LOCK = 0x13;
inline constexpr uint8_t SBI_RESPONSE_SUCCESS = 0;
inline constexpr uint8_t SBI_RESPONSE_UNSUCCESSFUL = 1;

struct SidebandMessage {
    uint8_t portId = 0;
    uint32_t offset = 0;
    uint8_t opcode = 0;
    uint8_t byteEnables = 0;
    uint32_t data = 0;
    uint8_t response = 0;
};

class SidebandMessageInterface {
public:
    // Defines the interface's registers in `configSpace`, the P2SB's.
    explicit SidebandMessageInterface(RegisterBlock& configSpace);
    SidebandMessageInterface(const SidebandMessageInterface&) = delete;
    SidebandMessageInterface& operator=(const SidebandMessageInterface&) = delete;

    void AddTarget(uint8_t portId, SidebandMessageTarget& target);
    void SetStuckBusy(bool stuck);

    // Every message sent, in order.
    const std::vector<SidebandMessage>& Messages() const { return messages_; }

private:
    void StatusWritten();
    void Send();

    RegisterBlock& registers_;
    std::map<uint8_t, SidebandMessageTarget*> targets_;
    bool stuckBusy_ = false;
    std::vector<SidebandMessage> messages_;
};

} // namespace vboard
