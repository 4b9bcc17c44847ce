/*
 * Locks pads by adding their bits to the current value of the group's lock register and sending
 * the result as a sideband message. The register is read directly, and only the write needs the
 * message.
 */
#include "gpio/GpioLock.h"

#include "core/HwAccess.h"
#include "gpio/GpioGroups.h"
#include "gpio/SidebandMessage.h"

constexpr uint32_t LOCK_PADS_PER_REGISTER = 32;

static uint32_t LockRegister(const GpioGroupInfo& group, GpioLockKind kind) {
    switch (kind) {
    case GpioLockKind::Configuration:
        return group.PadConfigLockOffset;
    case GpioLockKind::Output:
        return group.PadTxLockOffset;
    }
    // Reached only by a value outside the enumeration, which the caller then rejects.
    return GPIO_REGISTER_ABSENT;
}

StatusCode LockGpioPads(GpioLockKind kind, uint32_t groupId, uint32_t padMask, uint32_t padId,
                        bool singlePad) {
    uint32_t groupCount;
    const GpioGroupInfo* groups = GetGpioGroupTable(&groupCount);
    const uint32_t index = singlePad ? GpioPadGroupIndex(padId) : GPIO_GROUP_ID_INDEX.Get(groupId);
    // Also keeps a null table from being indexed, since its count is 0.
    if (index >= groupCount) {
        return STATUS_INVALID_PARAMETER;
    }
    const GpioGroupInfo& group = groups[index];
    uint32_t offset = LockRegister(group, kind);
    if (offset == GPIO_REGISTER_ABSENT) {
        return STATUS_INVALID_PARAMETER;
    }
    uint32_t bits = padMask;
    if (singlePad) {
        const uint32_t pad = GpioPadNumber(padId);
        if (pad >= group.PadCount) {
            return STATUS_INVALID_PARAMETER;
        }
        // Pad 12 gives bit 0x1000 in the first register; with at most 24 pads a group, the offset
        // never moves.
        offset += (pad / LOCK_PADS_PER_REGISTER) * 4;
        bits = 1u << (pad % LOCK_PADS_PER_REGISTER);
    }
    const auto portId = static_cast<uint8_t>(group.PortId);
    uint32_t value = 0;
    (void)PcrRead32(portId, static_cast<uint16_t>(offset), &value); // aligned: never refused
    // Keeps the bits of pads locked earlier in the value sent.
    value |= bits;
    uint8_t response;
    return SendSidebandMessage(portId, offset, &value, &response);
}
