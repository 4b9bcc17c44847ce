// The memory controller's register window (MCHBAR), decoded where the host bridge's register
// 0x48 places it while its bit 0 is set. Of its registers the board models the PCU mailbox
// (data at 0x5DA0, interface at 0x5DA4; MailboxCommands.h) and the checkpoint register at 0x5428,
// where the memory code's checkpoints land (16 bits, read back as written).
#pragma once

#include "devices/MailboxCommands.h"
#include "devices/RegisterBlock.h"

#include <cstdint>
#include <vector>

namespace vboard {

inline constexpr uint32_t MCH_WINDOW_SIZE = 0x8000;
inline constexpr uint32_t MCH_CHECKPOINT_REGISTER = 0x5428;
inline constexpr uint32_t MCH_PCU_MAILBOX_DATA = 0x5DA0;
inline constexpr uint32_t MCH_PCU_MAILBOX_INTERFACE = 0x5DA4;

class MchRegisters : public RegisterBlock {
public:
    explicit MchRegisters(bool pcuMailboxBusy);

    uint64_t MmioRead(uint32_t offset, unsigned width) override;

    MailboxCommands& pcuMailbox() { return pcu_; }
    // Every value written to the checkpoint register, in order.
    const std::vector<uint16_t>& Checkpoints() const { return checkpoints_; }
    // For tests: the mailbox registers change with every read, so no two readings agree.
    void SetMailboxUnsettled(bool unsettled) { unsettled_ = unsettled; }

private:
    MailboxCommands pcu_;
    std::vector<uint16_t> checkpoints_;
    bool unsettled_ = false;
    uint32_t unsettledReads_ = 0;
};

} // namespace vboard
