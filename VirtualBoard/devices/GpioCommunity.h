// One GPIO community, a 64 KiB sideband space: register 0x10 (bits 19:8 map three groups to the
// GPE0 double words) and, for each of its groups, the pads' ownership (read-only, from the
// scenario), host-software ownership, interrupt, GPE, SMI and NMI status (write 1 to clear) and
// enables, the two lock registers and every pad's DW0 and DW1.
//
// The lock registers take only GPIO lock messages from the P2SB. A pad whose configuration is
// locked keeps DW0 (but its output state, bit 0) and DW1; one whose output is locked keeps bit 0.
#pragma once

#include "devices/GpioLayout.h"
#include "devices/RegisterBlock.h"
#include "devices/SidebandMessageTarget.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vboard {

inline constexpr uint32_t GPIO_COMMUNITY_SIZE = 0x10000;
inline constexpr uint32_t GPIO_MISC_CONFIG = 0x10;
// Where the misc configuration holds its copy of the PWRM group mapping (PwrmRegisters.h).
inline constexpr uint32_t GPIO_MISC_CONFIG_GPE_MAP_SHIFT = 8;

inline constexpr uint32_t GPIO_DW0_POWER_ON = 0x44000300; // GPIO mode, buffers off, deep reset
inline constexpr uint32_t GPIO_DW0_TX_STATE = 1u << 0;
inline constexpr uint32_t GPIO_DW0_RX_STATE = 1u << 1; // the pin's level, read-only
inline constexpr uint32_t GPIO_DW1_POWER_ON = 0x00000000;

// A pad as its registers hold it now.
struct GpioPadState {
    uint32_t padId = 0;
    uint32_t dw0 = 0;
    uint32_t dw1 = 0;
    uint8_t ownership = 0; // 0: the host owns it
    bool hostSoftwareOwned = false;
    bool gpeEnabled = false;
    bool configLocked = false;
    bool txLocked = false;
};

class GpioCommunity : public RegisterBlock, public SidebandMessageTarget {
public:
    // `groups` are this community's groups; `ownership` maps pad ids to ownership codes (pads
    // not named are the host's).
    GpioCommunity(uint8_t portId, std::vector<GpioGroupLayout> groups,
                  const std::map<uint32_t, uint8_t>& ownership);

    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;
    bool LockMessage(uint32_t offset, uint32_t value) override;

    uint8_t PortId() const { return portId_; }
    const std::vector<GpioGroupLayout>& Groups() const { return groups_; }
    // Nothing for a pad id of no group here.
    std::optional<GpioPadState> Pad(uint32_t padId) const;
    // Whether the bus wrote the DW0 or DW1 of the pad `padId` of this community.
    bool Programmed(uint32_t padId) const;
    // Pads whose DW0 or DW1 the bus wrote, in pad-id order.
    std::set<uint32_t> ProgrammedPads() const;

private:
    struct PadRegister {
        const GpioGroupLayout* group;
        uint32_t pad;
        bool dw1;
    };

    std::optional<PadRegister> PadRegisterAt(uint32_t offset) const;
    // The bits of the pad register that its locks keep.
    uint32_t LockedBits(const PadRegister& reg) const;

    uint8_t portId_;
    std::vector<GpioGroupLayout> groups_;
    // One bit per pad of each group, in the order of groups_: a pad write sets its bit without
    // allocating, as every pad programmed in a boot would for a node of a set.
    std::vector<uint32_t> programmed_;
};

} // namespace vboard
