/*
 * Turns rows of the HSIO tuning table into the SATA and PCI Express tuning words of the PCH
 * policy. Root-port keys are settled once; a pass then finds each port's lane and hands matching
 * rows to the SATA or PCI Express routine. A second pass, for HSIO_BOARD_ANY, runs only when the
 * first matched nothing.
 */
#include "policy/HsioLaneTuning.h"

#include "core/HwAccess.h"
#include "pch/PchIdentification.h"
#include "policy/HsioLanes.h"
#include "policy/HsioTuningTable.h"

// A PCI Express entry is carried when it sets the whole peaking field; the tuning word takes that
// field with the bit above it, as far as the entry sets it.
constexpr BitField PCIE_TUNING_SOURCE{21, 16};

// The two passes differ only in BoardKey. RootPortKeys points at the caller's local array, so a
// pass must not outlive that call.
struct HsioPass {
    HsioTuningSelection Table;
    uint16_t BoardKey;
    const PchSettings* Settings;
    const uint8_t* RootPortKeys;
    PchPolicy* Policy;
};

// Mask holds the bits an entry leaves alone. Board 0x48's four-bit boost trim has mask 0xF0FFFFFF,
// which overlaps the boost field 0x3F000000, so that field is not carried.
static bool SetsAll(const HsioTuningEntry& entry, BitField field) {
    return (entry.Mask & field.Mask()) == 0;
}

static void ApplySataEntry(const HsioTuningEntry& entry, PchSataLaneTuning& tuning) {
    const uint32_t written = entry.Value & ~entry.Mask;
    if (entry.Register == HSIO_SATA_RX) {
        if (SetsAll(entry, HSIO_SATA_RX_GEN3_EQ_BOOST)) {
            uint32_t word0 = SATA_TUNING_150_VALID.Put(tuning.Word0, 1);
            word0 = SATA_TUNING_150_VALUE.Put(word0, HSIO_SATA_RX_GEN3_EQ_BOOST.Get(written));
            tuning.Word0 = word0;
        }
    } else if (entry.Register == HSIO_SATA_TX) {
        // The amplitudes are tested separately because an entry may set just one. The valid bit is
        // set even for amplitude 0, which board 0x42 has on lane 28.
        if (SetsAll(entry, HSIO_SATA_TX_GEN1_AMPLITUDE)) {
            uint32_t word0 = SATA_TUNING_A0_LOW_VALID.Put(tuning.Word0, 1);
            word0 = SATA_TUNING_A0_LOW_VALUE.Put(word0, HSIO_SATA_TX_GEN1_AMPLITUDE.Get(written));
            tuning.Word0 = word0;
        }
        if (SetsAll(entry, HSIO_SATA_TX_GEN2_AMPLITUDE)) {
            uint32_t word1 = SATA_TUNING_A0_HIGH_VALID.Put(tuning.Word1, 1);
            word1 = SATA_TUNING_A0_HIGH_VALUE.Put(word1, HSIO_SATA_TX_GEN2_AMPLITUDE.Get(written));
            tuning.Word1 = word1;
        }
    }
}

static void ApplyPcieEntry(const HsioTuningEntry& entry, PchPcieLaneTuning& tuning) {
    // Gain and preset-hint rows use this same register but leave the peaking bits masked, so they
    // stop here.
    if (entry.Register != HSIO_PCIE_RX_EQ || !SetsAll(entry, HSIO_PCIE_RX_CTLE_PEAKING)) {
        return;
    }
    uint32_t word0 = PCIE_TUNING_164_VALID.Put(tuning.Word0, 1);
    word0 = PCIE_TUNING_164_VALUE.Put(word0, PCIE_TUNING_SOURCE.Get(entry.Value & ~entry.Mask));
    tuning.Word0 = word0;
}

// HSIO_BOARD_ANY is no wildcard here: generic rows match only when boardKey is that very value.
static bool Matches(const HsioTuningEntry& entry, uint8_t lane, uint8_t kind, uint8_t key,
                    uint16_t boardKey) {
    return entry.Lane == lane && entry.LaneKind == kind && entry.SettingKey == key &&
           entry.BoardKey == boardKey;
}

// Applies every entry for `pass.BoardKey` to the ports that own a lane; returns how many matched.
static uint32_t RunPass(const HsioPass& pass) {
    // Counts matching rows even when the tuning words cannot carry their fields, so a lone gain
    // row for the board still suppresses the generic pass.
    uint32_t matched = 0;
    const uint8_t sataPorts = GetPchSataPortCount();
    for (uint8_t port = 0; port < sataPorts; ++port) {
        uint8_t lane = 0;
        if (GetSataPortLane(port, &lane) != STATUS_SUCCESS) {
            continue;
        }
        // There is no early exit: one lane and key can have several rows, such as boost and
        // amplitude, and a later row overwrites an earlier one for the same field.
        for (uint32_t row = 0; row < pass.Table.Count; ++row) {
            const HsioTuningEntry& entry = pass.Table.Rows[row];
            if (Matches(entry, lane, HSIO_LANE_KIND_SATA, pass.Settings->SataHsioKey[port],
                        pass.BoardKey)) {
                ++matched;
                ApplySataEntry(entry, pass.Policy->SataLaneTuning[port]);
            }
        }
    }
    const uint8_t rootPorts = GetPchRootPortCount();
    for (uint8_t port = 0; port < rootPorts; ++port) {
        uint8_t lane = 0;
        if (GetRootPortLane(port, &lane) != STATUS_SUCCESS) {
            continue;
        }
        for (uint32_t row = 0; row < pass.Table.Count; ++row) {
            const HsioTuningEntry& entry = pass.Table.Rows[row];
            if (Matches(entry, lane, HSIO_LANE_KIND_PCIE, pass.RootPortKeys[port], pass.BoardKey)) {
                ++matched;
                ApplyPcieEntry(entry, pass.Policy->PcieLaneTuning[port]);
            }
        }
    }
    return matched;
}

// Ports that share their controller's lanes as one wider link are tuned with the key of the
// link's first port.
static void RootPortKeys(const PchSettings* settings, uint8_t (&keys)[PCH_MAX_ROOT_PORTS]) {
    const uint8_t* setting = settings->RootPortHsioKey;
    for (uint32_t port = 0; port < PCH_MAX_ROOT_PORTS; ++port) {
        keys[port] = setting[port];
    }
    const uint8_t rootPorts = GetPchRootPortCount();
    for (uint8_t first = 0; first < rootPorts; first += ROOT_PORTS_PER_CONTROLLER) {
        uint32_t device = 0;
        uint32_t function = 0;
        if (GetRootPortLocation(first, &device, &function) != STATUS_SUCCESS) {
            continue;
        }
        const uint32_t laneConfig = ROOT_PORT_LANE_CONFIG.Get(
            MmioRead32(PciExpressAddress(device, function) + ROOT_PORT_LANE_CONFIG_REGISTER));
        keys[first] = setting[first];
        // With settings 1, 2, 3, 4 the keys become 1, 1, 1, 1 for one x4; 1, 1, 3, 3 for two x2;
        // 1, 1, 3, 4 for one x2 and two x1; four x1 keeps the copied settings.
        if (laneConfig != ROOT_PORT_FOUR_X1) {
            keys[first + 1] = setting[first];
        }
        switch (laneConfig) {
        case ROOT_PORT_ONE_X4:
            keys[first + 2] = keys[first + 3] = setting[first];
            break;
        case ROOT_PORT_TWO_X2:
            keys[first + 2] = keys[first + 3] = setting[first + 2];
            break;
        case ROOT_PORT_X2_AND_TWO_X1:
            keys[first + 2] = setting[first + 2];
            keys[first + 3] = setting[first + 3];
            break;
        default:
            break;
        }
    }
}

void ApplyHsioLaneTuning(uint16_t boardId, const PchSettings* settings, PchPolicy* policy) {
    // For steppings other than 3 and 4 the selection is empty, so both passes match nothing and
    // the policy stays as it was.
    const HsioTuningSelection table = SelectHsioTuningTable(GetPchStepping());
    uint8_t keys[PCH_MAX_ROOT_PORTS];
    RootPortKeys(settings, keys);
    if (RunPass({table, boardId, settings, keys, policy}) != 0) {
        return;
    }
    RunPass({table, HSIO_BOARD_ANY, settings, keys, policy});
}
