// The three mailboxes of the memory-initialisation services. A command is issued once the busy
// bit reads clear; then the registers are read twice, 10 us apart, and the answer counts only
// when at least one of the two register pairs held still between the readings.
#include "core/HwAccess.h"
#include "core/TscTimeBase.h"
#include "memory/MemoryInitServices.h"

namespace {

constexpr uint64_t MSR150_RUN_BUSY = uint64_t{MAILBOX_RUN_BUSY} << 32;
constexpr BitField MSR150_COMPLETION_CODE{39, 32};

// The MCH window as the host bridge reports it now; 0 when unassigned or the host bridge does
// not answer.
[[gnu::always_inline]] inline uint32_t MchWindowBase() {
    const uint32_t value = MmioRead32(PciExpressAddress(0, 0) + HOST_BRIDGE_MCH_BASE);
    return value == ABSENT_FUNCTION_READ ? 0 : value & ~MCH_BASE_ENABLE;
}

// One access of a PCU mailbox register, each through a fresh read of the window base; false
// (and no access) while the window is unassigned.
[[gnu::always_inline]] inline bool PcuRead(uint32_t offset, uint32_t* value) {
    const uint32_t base = MchWindowBase();
    if (base == 0) {
        return false;
    }
    *value = MmioRead32(base + offset);
    return true;
}

bool PcuWrite(uint32_t offset, uint32_t value) {
    const uint32_t base = MchWindowBase();
    if (base == 0) {
        return false;
    }
    MmioWrite32(base + offset, value);
    return true;
}

uint32_t Low(uint64_t value) {
    return static_cast<uint32_t>(value);
}

uint32_t High(uint64_t value) {
    return static_cast<uint32_t>(value >> 32);
}

// Both readings of one mailbox: the interface and data words, A then B.
struct MailboxReadings {
    uint32_t InterfaceA, DataA, InterfaceB, DataB;
    uint64_t Msr150A; // the MSR 0x150 mailbox's first reading, whole
};

// Reads the registers a mailbox answers in, twice. `withData`: a PCU or MSR 0x607 reading
// includes the data register (MSR 0x150 always holds both halves). False when the PCU window is
// unassigned.
bool ReadTwice(uint32_t type, bool withData, MailboxReadings* readings) {
    for (uint32_t pass = 0; pass < 2; ++pass) {
        uint32_t interfaceWord = 0;
        uint32_t dataWord = 0;
        if (type == MAILBOX_PCU) {
            if (!PcuRead(PCU_MAILBOX_INTERFACE, &interfaceWord) ||
                (withData && !PcuRead(PCU_MAILBOX_DATA, &dataWord))) {
                return false;
            }
        } else if (type == MAILBOX_MSR150) {
            const uint64_t mailbox = ReadMsr64(MSR_OC_MAILBOX);
            readings->Msr150A = pass == 0 ? mailbox : readings->Msr150A;
            interfaceWord = High(mailbox);
            dataWord = Low(mailbox);
        } else {
            const uint64_t interfaceMsr = ReadMsr64(MSR_MAILBOX_INTERFACE);
            interfaceWord = Low(interfaceMsr);
            // A write's readings compare the interface MSR's two halves instead of a data word.
            dataWord = withData ? Low(ReadMsr64(MSR_MAILBOX_DATA)) : High(interfaceMsr);
        }
        if (pass == 0) {
            readings->InterfaceA = interfaceWord;
            readings->DataA = dataWord;
            (void)StallMicroseconds(MAILBOX_SETTLE_US); // the stall's result is its argument
        } else {
            readings->InterfaceB = interfaceWord;
            readings->DataB = dataWord;
        }
    }
    return true;
}

bool Settled(const MailboxReadings& readings) {
    return readings.InterfaceA == readings.InterfaceB || readings.DataA == readings.DataB;
}

uint32_t CompletionCode(uint32_t type, const MailboxReadings& readings) {
    return type == MAILBOX_MSR150 ? MSR150_COMPLETION_CODE.Get(readings.Msr150A)
                                  : MAILBOX_COMPLETION_CODE.Get(readings.InterfaceA);
}

void Store(uint32_t* destination, uint32_t value) {
    if (destination != nullptr) {
        *destination = value;
    }
}

// The mailbox's busy bit; false when the window is unassigned (`assigned` then false). Inlined
// into the wait, whose accesses it makes.
[[gnu::always_inline]] inline bool Busy(uint32_t type, bool* assigned) {
    *assigned = true;
    if (type == MAILBOX_PCU) {
        uint32_t interfaceWord = 0;
        *assigned = PcuRead(PCU_MAILBOX_INTERFACE, &interfaceWord);
        return (interfaceWord & MAILBOX_RUN_BUSY) != 0;
    }
    if (type == MAILBOX_MSR150) {
        return (ReadMsr64(MSR_OC_MAILBOX) & MSR150_RUN_BUSY) != 0;
    }
    if (type == MAILBOX_MSR607) {
        return (ReadMsr64(MSR_MAILBOX_INTERFACE) & MAILBOX_RUN_BUSY) != 0;
    }
    return true;
}

} // namespace

BOUNDED_WAIT_FUNCTION StatusCode MailboxWaitReady(uint32_t type) {
    bool assigned = true;
    // Each poll reads the busy bit and then waits, whether or not the bit was clear.
    const bool ready = PollUntil(MAILBOX_READY_WAIT, [&]() WAIT_ATTEMPT {
        const bool busy = Busy(type, &assigned);
        if (!assigned) {
            return true;
        }
        (void)StallMicroseconds(1); // the stall's result is its argument
        return !busy;
    });
    if (!assigned) {
        return STATUS_UNSUPPORTED;
    }
    return ready ? STATUS_SUCCESS : STATUS_TIMEOUT;
}

StatusCode MailboxWrite(uint32_t type, uint32_t command, uint32_t data, uint32_t* completion) {
    const StatusCode status = MailboxWaitReady(type);
    if (StatusIsError(status)) {
        return status;
    }
    const uint32_t run = command | MAILBOX_RUN_BUSY;
    if (type == MAILBOX_PCU) {
        if (!PcuWrite(PCU_MAILBOX_DATA, data) || !PcuWrite(PCU_MAILBOX_INTERFACE, run)) {
            return STATUS_UNSUPPORTED;
        }
    } else if (type == MAILBOX_MSR150) {
        (void)WriteMsr64(MSR_OC_MAILBOX, uint64_t{run} << 32 | data); // returns its value
    } else {
        (void)WriteMsr64(MSR_MAILBOX_DATA, data);
        (void)WriteMsr64(MSR_MAILBOX_INTERFACE, run);
    }
    // The answer is judged by the two readings, not by this wait.
    (void)MailboxWaitReady(type);
    MailboxReadings readings{};
    if (!ReadTwice(type, type == MAILBOX_PCU, &readings)) {
        return STATUS_UNSUPPORTED;
    }
    if (!Settled(readings)) {
        return STATUS_INVALID_PARAMETER;
    }
    Store(completion, CompletionCode(type, readings));
    return status;
}

StatusCode MailboxRead(uint32_t type, uint32_t command, uint32_t* data, uint32_t* completion) {
    const StatusCode status = MailboxWaitReady(type);
    if (StatusIsError(status)) {
        return status;
    }
    const uint32_t run = command | MAILBOX_RUN_BUSY;
    if (type == MAILBOX_PCU) {
        if (!PcuWrite(PCU_MAILBOX_INTERFACE, run)) {
            return STATUS_UNSUPPORTED;
        }
    } else if (type == MAILBOX_MSR150) {
        const uint32_t sent = data == nullptr ? 0 : *data;
        (void)WriteMsr64(MSR_OC_MAILBOX, uint64_t{run} << 32 | sent); // returns its value
    } else {
        (void)WriteMsr64(MSR_MAILBOX_INTERFACE, run);
    }
    // The answer is judged by the two readings, not by this wait.
    (void)MailboxWaitReady(type);
    MailboxReadings readings{};
    if (!ReadTwice(type, true, &readings)) {
        return STATUS_UNSUPPORTED;
    }
    if (!Settled(readings)) {
        return STATUS_INVALID_PARAMETER;
    }
    Store(data, readings.DataA);
    Store(completion, type == MAILBOX_PCU ? readings.InterfaceA : CompletionCode(type, readings));
    return status;
}
