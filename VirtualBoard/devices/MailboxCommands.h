// What answers behind the processor's three mailboxes (the PCU mailbox in the MCH window, the
// MSR 0x150 mailbox and the MSR 0x607/0x608 mailbox). A command is the interface word written
// with its run/busy bit (31) set; it completes at once: the busy bit clears and the command's
// low byte becomes the completion code 0 (success). The model keeps one value per command: a
// command that came with data (the data register written since the previous command, or, for
// MSR 0x150, the data half of the same write) stores it; one without data answers what its
// command last stored (0 before any). A mailbox that is busy for ever powers on with its busy
// bit set and takes no command.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vboard {

inline constexpr uint32_t MAILBOX_TYPE_PCU = 1;
inline constexpr uint32_t MAILBOX_TYPE_MSR150 = 2;
inline constexpr uint32_t MAILBOX_TYPE_MSR607 = 3;
inline constexpr uint32_t MAILBOX_RUN_BUSY_BIT = 1u << 31;

// One command a mailbox answered.
struct MailboxCommandRecord {
    uint32_t type = 0;
    uint32_t command = 0; // the interface word without its run bit
    std::optional<uint32_t> dataSent;
    uint32_t dataAnswered = 0;
};

class MailboxCommands {
public:
    MailboxCommands(uint32_t type, bool busyForever) : type_(type), busyForever_(busyForever) {}

    bool BusyForever() const { return busyForever_; }
    // The interface word as it reads when no command is running.
    uint32_t Interface() const { return busyForever_ ? MAILBOX_RUN_BUSY_BIT : interface_; }
    uint32_t Data() const { return data_; }

    // The data register written by the issuer.
    void WriteData(uint32_t data);
    // The interface register written; a word with the run bit runs its command, taking the data
    // written since the last command (or `dataWithCommand`, sent in the same write).
    void WriteInterface(uint32_t word, std::optional<uint32_t> dataWithCommand = std::nullopt);

    // Every command answered, in order.
    const std::vector<MailboxCommandRecord>& Commands() const { return commands_; }
    // What the command stored last; 0 before any.
    uint32_t ValueOf(uint32_t command) const;

private:
    uint32_t type_;
    bool busyForever_;
    uint32_t interface_ = 0;
    uint32_t data_ = 0;
    std::optional<uint32_t> pendingData_;
    std::map<uint32_t, uint32_t> values_;
    std::vector<MailboxCommandRecord> commands_;
};

} // namespace vboard
