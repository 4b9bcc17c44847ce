/*
 * Defines a GPIO community's registers from its group layouts and enforces the pad locks on bus
 * writes. MmioWrite finds the pad through PadRegisterAt, marks it as programmed and puts back the
 * bits that LockedBits reports before RegisterBlock stores the value. The lock registers have no
 * writable bits, so LockMessage sets them directly, and later pad writes obey them. The query
 * methods read the registers and the marks without changing either.
 */
#include "devices/GpioCommunity.h"

namespace vboard {

namespace {

constexpr uint32_t OWNERSHIP_BITS_PER_PAD = 4;
constexpr uint32_t OWNERSHIP_CODE_MASK = 0x3;

bool Bit(uint32_t word, uint32_t pad) {
    return ((word >> pad) & 1) != 0;
}

} // namespace

// programmed_ takes its size from the member groups_, not from the moved-from parameter; this
// relies on groups_ being declared first.
GpioCommunity::GpioCommunity(uint8_t portId, std::vector<GpioGroupLayout> groups,
                             const std::map<uint32_t, uint8_t>& ownership)
    : RegisterBlock(GPIO_COMMUNITY_SIZE), portId_(portId), groups_(std::move(groups)),
      programmed_(groups_.size(), 0) {
    Define(GPIO_MISC_CONFIG, 32, 0, 0xFFFFFFFF);
    for (const GpioGroupLayout& group : groups_) {
        const uint32_t pads = group.PadMask();
        for (uint32_t first = 0; first < group.padCount;
             first += GPIO_PADS_PER_OWNERSHIP_REGISTER) {
            uint32_t codes = 0;
            // The last register may cover pads past padCount; ids absent from the map leave code
            // 0, the host's.
            for (uint32_t pad = first; pad < first + GPIO_PADS_PER_OWNERSHIP_REGISTER; ++pad) {
                const auto owner = ownership.find(GpioPadId(group.groupId, pad));
                if (owner != ownership.end()) {
                    // Pad 10 is the third pad of the second register, so its code lands in bits
                    // 9:8 at ownership + 4.
                    codes |= (owner->second & OWNERSHIP_CODE_MASK)
                             << ((pad - first) * OWNERSHIP_BITS_PER_PAD);
                }
            }
            Define(group.ownership + first / GPIO_PADS_PER_OWNERSHIP_REGISTER * 4, 32, codes);
        }
        Define(group.hostOwnership, 32, 0, pads);
        // The status registers pass the pad mask as their write-1-to-clear bits, the enables as
        // plainly writable bits. Bits beyond the group's pads get neither.
        Define(group.interruptStatus, 32, 0, 0, pads);
        Define(group.InterruptEnable(), 32, 0, pads);
        Define(group.GpeStatus(), 32, 0, 0, pads);
        Define(group.GpeEnable(), 32, 0, pads);
        if (group.smiNmi) {
            Define(group.SmiStatus(), 32, 0, 0, pads);
            Define(group.SmiEnable(), 32, 0, pads);
            Define(group.NmiStatus(), 32, 0, 0, pads);
            Define(group.NmiEnable(), 32, 0, pads);
        }
        Define(group.configLock, 32, 0);
        Define(group.txLock, 32, 0);
        for (uint32_t pad = 0; pad < group.padCount; ++pad) {
            Define(group.Dw0(pad), 32, GPIO_DW0_POWER_ON, ~GPIO_DW0_RX_STATE);
            Define(group.Dw0(pad) + 4, 32, GPIO_DW1_POWER_ON, 0xFFFFFFFF);
        }
    }
}

std::optional<GpioCommunity::PadRegister> GpioCommunity::PadRegisterAt(uint32_t offset) const {
    for (const GpioGroupLayout& group : groups_) {
        // Dw0(padCount) is one past the last pad's DW1, so the range is half-open.
        if (offset >= group.padConfig && offset < group.Dw0(group.padCount)) {
            const uint32_t relative = offset - group.padConfig;
            // With padConfig at 0x400, offset 0x41C is 28 bytes in: pad 3, remainder 4, hence DW1.
            // Byte offsets inside a register resolve to the same pad.
            return PadRegister{&group, relative / GPIO_PAD_CONFIG_STRIDE,
                               relative % GPIO_PAD_CONFIG_STRIDE >= 4};
        }
    }
    return std::nullopt;
}

uint32_t GpioCommunity::LockedBits(const PadRegister& reg) const {
    const bool configLocked = Bit(static_cast<uint32_t>(Get(reg.group->configLock, 32)), reg.pad);
    const bool txLocked = Bit(static_cast<uint32_t>(Get(reg.group->txLock, 32)), reg.pad);
    // The output lock has no effect on DW1, which holds no output state.
    if (reg.dw1) {
        return configLocked ? 0xFFFFFFFF : 0;
    }
    // The configuration lock alone keeps 0xFFFFFFFE, the output lock alone keeps bit 0, and both
    // together keep the whole register.
    return (configLocked ? ~GPIO_DW0_TX_STATE : 0) | (txLocked ? GPIO_DW0_TX_STATE : 0);
}

void GpioCommunity::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    const auto reg = PadRegisterAt(offset);
    if (reg) {
        // The subtraction yields the group's index because PadRegisterAt returns pointers into
        // groups_. The mark is set before the locks are applied, so a write that a lock cancels
        // still counts.
        programmed_[static_cast<size_t>(reg->group - groups_.data())] |= 1u << reg->pad;
        const unsigned shift = 8 * (offset % 4);
        // Lines the 32-bit lock mask up with a narrower access: with only the configuration
        // locked, a byte write at the start of DW0 keeps 0xFE and can still change the output
        // state.
        const uint64_t kept = (uint64_t{LockedBits(*reg)} >> shift) & AllOnes(width);
        value = (value & ~kept) | (Get(offset, width) & kept);
    }
    RegisterBlock::MmioWrite(offset, width, value);
}

bool GpioCommunity::Programmed(uint32_t padId) const {
    for (size_t index = 0; index < groups_.size(); ++index) {
        const uint32_t pad = GpioPadInGroup(padId);
        // The range check must come before Bit, since a pad number can be as large as 0xFFFF and
        // shifting by 32 or more is undefined.
        if (groups_[index].groupId == GpioPadGroupId(padId) && pad < groups_[index].padCount) {
            return Bit(programmed_[index], pad);
        }
    }
    return false;
}

std::set<uint32_t> GpioCommunity::ProgrammedPads() const {
    std::set<uint32_t> pads;
    for (size_t index = 0; index < groups_.size(); ++index) {
        for (uint32_t pad = 0; pad < groups_[index].padCount; ++pad) {
            if (Bit(programmed_[index], pad)) {
                pads.insert(GpioPadId(groups_[index].groupId, pad));
            }
        }
    }
    return pads;
}

bool GpioCommunity::LockMessage(uint32_t offset, uint32_t value) {
    for (const GpioGroupLayout& group : groups_) {
        if (offset == group.configLock || offset == group.txLock) {
            // The message replaces the whole register, so a 0 bit unlocks its pad. Bits without a
            // pad are dropped.
            Set(offset, 32, value & group.PadMask());
            return true;
        }
    }
    return false;
}

std::optional<GpioPadState> GpioCommunity::Pad(uint32_t padId) const {
    for (const GpioGroupLayout& group : groups_) {
        const uint32_t pad = GpioPadInGroup(padId);
        if (group.groupId != GpioPadGroupId(padId) || pad >= group.padCount) {
            continue;
        }
        const auto word = [&](uint32_t registerOffset) {
            return static_cast<uint32_t>(Get(registerOffset, 32));
        };
        GpioPadState state;
        state.padId = padId;
        state.dw0 = word(group.Dw0(pad));
        state.dw1 = word(group.Dw0(pad) + 4);
        // The division comes first to pick a whole register: pad 21 reads the word at ownership +
        // 8 and its code from bits 21:20.
        const uint32_t codes = word(group.ownership + pad / GPIO_PADS_PER_OWNERSHIP_REGISTER * 4);
        state.ownership = static_cast<uint8_t>(
            (codes >> (pad % GPIO_PADS_PER_OWNERSHIP_REGISTER * OWNERSHIP_BITS_PER_PAD)) &
            OWNERSHIP_CODE_MASK);
        state.hostSoftwareOwned = Bit(word(group.hostOwnership), pad);
        state.gpeEnabled = Bit(word(group.GpeEnable()), pad);
        state.configLocked = Bit(word(group.configLock), pad);
        state.txLocked = Bit(word(group.txLock), pad);
        return state;
    }
    return std::nullopt;
}

} // namespace vboard
