/*
 * Connects the register window to the PCU mailbox model: write hooks pass the stored value on,
 * then copy the model's state back so that later reads show its answer.
 */
#include "devices/MchRegisters.h"

namespace vboard {

MchRegisters::MchRegisters(bool pcuMailboxBusy)
    : RegisterBlock(MCH_WINDOW_SIZE), pcu_(MAILBOX_TYPE_PCU, pcuMailboxBusy) {
    Define(MCH_CHECKPOINT_REGISTER, 16, 0, 0xFFFF);
    Define(MCH_PCU_MAILBOX_DATA, 32, 0, 0xFFFFFFFF);
    Define(MCH_PCU_MAILBOX_INTERFACE, 32, pcu_.Interface(), 0xFFFFFFFF);
    OnWrite(MCH_CHECKPOINT_REGISTER, 2, [this] {
        checkpoints_.push_back(static_cast<uint16_t>(Get(MCH_CHECKPOINT_REGISTER, 16)));
    });
    OnWrite(MCH_PCU_MAILBOX_DATA, 4, [this] {
        pcu_.WriteData(static_cast<uint32_t>(Get(MCH_PCU_MAILBOX_DATA, 32)));
        // A busy mailbox refuses the data, so this puts its unchanged value back over what was
        // written.
        Set(MCH_PCU_MAILBOX_DATA, 32, pcu_.Data());
    });
    OnWrite(MCH_PCU_MAILBOX_INTERFACE, 4, [this] {
        pcu_.WriteInterface(static_cast<uint32_t>(Get(MCH_PCU_MAILBOX_INTERFACE, 32)));
        Set(MCH_PCU_MAILBOX_INTERFACE, 32, pcu_.Interface());
        Set(MCH_PCU_MAILBOX_DATA, 32, pcu_.Data());
    });
}

uint64_t MchRegisters::MmioRead(uint32_t offset, unsigned width) {
    const uint64_t value = Get(offset, width);
    const bool mailbox = offset >= MCH_PCU_MAILBOX_DATA && offset < MCH_PCU_MAILBOX_INTERFACE + 4;
    if (!unsettled_ || !mailbox) {
        return value;
    }
    // The counter goes up before use, so successive reads of an unchanged value differ from it by
    // XOR with 1, 2, 3.
    return value ^ ++unsettledReads_;
}

} // namespace vboard
