// The HSIO lane tuning table: per-lane electrical settings for the flexible high-speed I/O lanes of
// the series-1 PCH at revision ids 0x30 and 0x31, keyed by lane, the lane's use, the owning port's
// HSIO key setting and the board. ApplyHsioLaneTuning carries the fields the PCH policy has room
// for into the ports' tuning words; the rest of a register is the table's own business.
//
// Each entry describes one write of a lane's tuning register: the bits a 0 in Mask selects get
// the same bits of Value (Value never has a bit outside them).
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

inline constexpr uint8_t HSIO_LANE_KIND_PCIE = 0;
inline constexpr uint8_t HSIO_LANE_KIND_SATA = 2;
inline constexpr uint16_t HSIO_BOARD_ANY = 0xFFFF; // BoardKey of an entry for every board

// PCI Express lane, receiver equaliser control.
inline constexpr uint16_t HSIO_PCIE_RX_EQ = 0x164;
inline constexpr BitField HSIO_PCIE_RX_CTLE_PEAKING{20, 16}; // carried into the policy
inline constexpr BitField HSIO_PCIE_RX_GAIN{27, 24};
inline constexpr BitField HSIO_PCIE_RX_PRESET_HINT{11, 8};

// SATA lane, receiver control.
inline constexpr uint16_t HSIO_SATA_RX = 0x150;
inline constexpr BitField HSIO_SATA_RX_GEN3_EQ_BOOST{29, 24}; // carried into the policy
inline constexpr BitField HSIO_SATA_RX_SQUELCH{12, 8};
inline constexpr BitField HSIO_SATA_RX_CDR_GAIN{3, 0};

// SATA lane, transmitter amplitude.
inline constexpr uint16_t HSIO_SATA_TX = 0xA0;
inline constexpr BitField HSIO_SATA_TX_GEN1_AMPLITUDE{13, 8};  // carried into the policy
inline constexpr BitField HSIO_SATA_TX_GEN2_AMPLITUDE{21, 16}; // carried into the policy
inline constexpr BitField HSIO_SATA_TX_GEN3_AMPLITUDE{29, 24};
inline constexpr BitField HSIO_SATA_TX_SLEW{2, 0};

struct [[gnu::packed]] HsioTuningEntry {
    uint8_t Lane;
    uint8_t LaneKind; // HSIO_LANE_KIND_PCIE or HSIO_LANE_KIND_SATA
    uint16_t Register;
    uint32_t Value;
    uint32_t Mask;       // bits the entry leaves alone; a 0 bit is a bit it sets
    uint16_t SettingKey; // the owning port's HSIO key setting the entry applies to
    uint16_t BoardKey;   // the BoardId it applies to, or HSIO_BOARD_ANY
};
static_assert(sizeof(HsioTuningEntry) == 16);
static_assert(offsetof(HsioTuningEntry, Lane) == 0);
static_assert(offsetof(HsioTuningEntry, LaneKind) == 1);
static_assert(offsetof(HsioTuningEntry, Register) == 2);
static_assert(offsetof(HsioTuningEntry, Value) == 4);
static_assert(offsetof(HsioTuningEntry, Mask) == 8);
static_assert(offsetof(HsioTuningEntry, SettingKey) == 12);
static_assert(offsetof(HsioTuningEntry, BoardKey) == 14);

inline constexpr uint32_t HSIO_TUNING_ENTRY_COUNT = 580;

struct HsioTuningEntries {
    HsioTuningEntry Rows[HSIO_TUNING_ENTRY_COUNT];
};

extern const HsioTuningEntries HsioTuningTable;

// The table for the PCH at hand: HsioTuningTable on the series-1 PCH at stepping codes 3 and 4
// (revision ids 0x30 and 0x31), no entries on any other.
struct HsioTuningSelection {
    const HsioTuningEntry* Rows;
    uint32_t Count;
};
HsioTuningSelection SelectHsioTuningTable(uint32_t pchStepping);
