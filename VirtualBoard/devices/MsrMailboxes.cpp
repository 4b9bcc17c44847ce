/*
 * Routes three MSRs to two mailbox models, splitting or joining the 64-bit value where one MSR
 * carries both command and data.
 */
#include "devices/MsrMailboxes.h"

namespace vboard {

void MsrMailboxes::Attach(Bus& bus) {
    bus.MapMsr(MSR_OC_MAILBOX, *this);
    bus.MapMsr(MSR_MAILBOX_INTERFACE, *this);
    bus.MapMsr(MSR_MAILBOX_DATA, *this);
}

uint64_t MsrMailboxes::MsrRead(uint32_t index) {
    uint64_t value = 0;
    if (index == MSR_OC_MAILBOX) {
        value = uint64_t{msr150_.Interface()} << 32 | msr150_.Data();
    } else if (index == MSR_MAILBOX_INTERFACE) {
        value = msr607_.Interface();
    } else {
        value = msr607_.Data();
    }
    if (unsettled_) {
        ++unsettledReads_;
        // The counter changes both halves, so interface and data both differ: the first read flips
        // bits 32 and 0.
        value ^= unsettledReads_ << 32 | unsettledReads_;
    }
    return value;
}

void MsrMailboxes::MsrWrite(uint32_t index, uint64_t value) {
    const auto low = static_cast<uint32_t>(value);
    if (index == MSR_OC_MAILBOX) {
        // The low half always counts as data, so a command sent with 0 there stores 0.
        msr150_.WriteInterface(static_cast<uint32_t>(value >> 32), low);
    } else if (index == MSR_MAILBOX_INTERFACE) {
        msr607_.WriteInterface(low);
    } else {
        msr607_.WriteData(low);
    }
}

} // namespace vboard
