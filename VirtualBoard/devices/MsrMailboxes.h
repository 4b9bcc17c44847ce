// The two mailboxes the processor offers through MSRs (MailboxCommands.h):
// - MSR 0x150: the interface word in the high half (run/busy bit 63, completion code in bits
//   39-32), the data in the low half; one write carries command and data together;
// - MSR 0x607 (interface, low half) with MSR 0x608 (data, low half); high halves read 0.
#pragma once

#include "bus/Bus.h"
#include "devices/MailboxCommands.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t MSR_OC_MAILBOX = 0x150;
inline constexpr uint32_t MSR_MAILBOX_INTERFACE = 0x607;
inline constexpr uint32_t MSR_MAILBOX_DATA = 0x608;

class MsrMailboxes : public MsrDevice {
public:
    MsrMailboxes(bool msr150Busy, bool msr607Busy)
        : msr150_(MAILBOX_TYPE_MSR150, msr150Busy), msr607_(MAILBOX_TYPE_MSR607, msr607Busy) {}

    void Attach(Bus& bus);
    uint64_t MsrRead(uint32_t index) override;
    void MsrWrite(uint32_t index, uint64_t value) override;

    MailboxCommands& msr150() { return msr150_; }
    MailboxCommands& msr607() { return msr607_; }
    // For tests: the mailbox MSRs change with every read, so no two readings agree.
    void SetUnsettled(bool unsettled) { unsettled_ = unsettled; }

private:
    MailboxCommands msr150_;
    MailboxCommands msr607_;
    bool unsettled_ = false;
    uint64_t unsettledReads_ = 0;
};

} // namespace vboard
