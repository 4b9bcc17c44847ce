/*
 * Runs mailbox commands at once, inside the write that carries the run bit, and logs each with its
 * data and answer.
 */
#include "devices/MailboxCommands.h"

namespace vboard {

namespace {

constexpr uint32_t COMPLETION_CODE_MASK = 0xFF;

} // namespace

void MailboxCommands::WriteData(uint32_t data) {
    if (busyForever_) {
        return;
    }
    data_ = data;
    pendingData_ = data;
}

void MailboxCommands::WriteInterface(uint32_t word, std::optional<uint32_t> dataWithCommand) {
    if (busyForever_) {
        return;
    }
    if ((word & MAILBOX_RUN_BUSY_BIT) == 0) {
        interface_ = word;
        return;
    }
    const uint32_t command = word & ~MAILBOX_RUN_BUSY_BIT;
    const std::optional<uint32_t> sent = dataWithCommand ? dataWithCommand : pendingData_;
    // Data serves one command only; the next without fresh data reads the stored value.
    pendingData_.reset();
    if (sent) {
        // Stored before ValueOf runs, so a command with data answers that same data.
        values_[command] = *sent;
    }
    data_ = ValueOf(command);
    interface_ = command & ~COMPLETION_CODE_MASK;
    commands_.push_back({type_, command, sent, data_});
}

uint32_t MailboxCommands::ValueOf(uint32_t command) const {
    const auto it = values_.find(command);
    return it == values_.end() ? 0 : it->second;
}

} // namespace vboard
