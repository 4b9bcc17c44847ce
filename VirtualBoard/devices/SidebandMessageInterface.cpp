/*
 * Turns a bus write that leaves the status register busy into one sideband message. The write hook
 * calls Send, which gathers the fields from the other registers, offers a lock message to the
 * target at its port id, logs the outcome and writes the response back with busy cleared. Address,
 * data, routing and extended address must therefore be set up before busy is written.
 */
#include "devices/SidebandMessageInterface.h"

#include <stdexcept>
#include <string>

namespace vboard {

namespace {

// Bits 2:1 are left out, so the bus cannot alter the response.
constexpr uint16_t STATUS_WRITABLE = 0xFF81; // opcode, posted and busy
constexpr uint32_t STATUS_RESPONSE_SHIFT = 1;
constexpr uint16_t STATUS_RESPONSE_MASK = 0x3 << STATUS_RESPONSE_SHIFT;
constexpr uint32_t STATUS_OPCODE_SHIFT = 8;
constexpr uint32_t ROUTING_BYTE_ENABLE_SHIFT = 12;

} // namespace

SidebandMessageInterface::SidebandMessageInterface(RegisterBlock& configSpace)
    : registers_(configSpace) {
    registers_.Define(SBI_ADDRESS, 32, 0, 0xFFFFFFFF);
    registers_.Define(SBI_DATA, 32, 0, 0xFFFFFFFF);
    registers_.Define(SBI_STATUS, 16, 0, STATUS_WRITABLE);
    registers_.Define(SBI_ROUTING, 16, 0, 0xFFFF);
    registers_.Define(SBI_EXTENDED_ADDRESS, 32, 0, 0xFFFFFFFF);
    // The hook captures `this` and is not removed, so this object must still exist whenever the
    // status register is written over the bus.
    registers_.OnWrite(SBI_STATUS, 2, [this] { StatusWritten(); });
}

void SidebandMessageInterface::AddTarget(uint8_t portId, SidebandMessageTarget& target) {
    if (!targets_.emplace(portId, &target).second) {
        throw std::logic_error("two sideband message targets at port id " + std::to_string(portId));
    }
}

void SidebandMessageInterface::SetStuckBusy(bool stuck) {
    stuckBusy_ = stuck;
    const auto status = static_cast<uint16_t>(registers_.Get(SBI_STATUS, 16));
    registers_.Set(SBI_STATUS, 16, stuck ? status | SBI_STATUS_BUSY : status & ~SBI_STATUS_BUSY);
}

void SidebandMessageInterface::StatusWritten() {
    if (stuckBusy_) {
        // The bus may have just written busy as 0, so it is raised again; no message is sent.
        registers_.Set(SBI_STATUS, 16, registers_.Get(SBI_STATUS, 16) | SBI_STATUS_BUSY);
        return;
    }
    if ((registers_.Get(SBI_STATUS, 16) & SBI_STATUS_BUSY) != 0) {
        Send();
    }
}

void SidebandMessageInterface::Send() {
    const auto address = static_cast<uint32_t>(registers_.Get(SBI_ADDRESS, 32));
    const auto status = static_cast<uint16_t>(registers_.Get(SBI_STATUS, 16));
    SidebandMessage message;
    message.portId = static_cast<uint8_t>(address >> 24);
    // Address 0xC4003400 with extended address 1 gives port 0xC4 and offset 0x00013400.
    message.offset =
        (address & 0xFFFF) | static_cast<uint32_t>(registers_.Get(SBI_EXTENDED_ADDRESS, 32)) << 16;
    message.opcode = static_cast<uint8_t>(status >> STATUS_OPCODE_SHIFT);
    message.byteEnables =
        static_cast<uint8_t>(registers_.Get(SBI_ROUTING, 16) >> ROUTING_BYTE_ENABLE_SHIFT);
    message.data = static_cast<uint32_t>(registers_.Get(SBI_DATA, 32));
    const auto target = targets_.find(message.portId);
    const bool taken = message.opcode == SBI_OPCODE_GPIO_LOCK && target != targets_.end() &&
                       target->second->LockMessage(message.offset, message.data);
    message.response = taken ? SBI_RESPONSE_SUCCESS : SBI_RESPONSE_UNSUCCESSFUL;
    messages_.push_back(message);
    // Set runs no hooks, so this does not re-enter StatusWritten. A refused message takes status
    // 0x1301 to 0x1302.
    registers_.Set(SBI_STATUS, 16,
                   (status & ~(SBI_STATUS_BUSY | STATUS_RESPONSE_MASK)) |
                       uint16_t{message.response} << STATUS_RESPONSE_SHIFT);
}

} // namespace vboard
