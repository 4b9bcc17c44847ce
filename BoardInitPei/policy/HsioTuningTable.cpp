// The HSIO lane tuning table, built at compile time from runs of generic entries (every board)
// followed by the boards' own entries.
//
// Lanes. The table serves the series-1 PCH, whose root ports own lanes 6-13 (ports 0-7) and
// 18-29 (ports 8-19) and whose SATA ports own lanes 18, 19 and 22-29. Lane 4 carries peaking rows
// as well; the root-port look-up of this series never selects it.
//
// Keys. A port's HSIO key setting names the class of channel behind it, and the values rise with
// the loss of that channel: 0 a short on-board trace (what every board has unless its settings say
// otherwise), 1 a medium trace, 2 a long trace, 3 a trace through a riser or second connector,
// 4 a cabled device. A field whose power-on value already suits a class has no row for it.
//
// Generic entries, per lane and key:
// - PCI Express, register 0x164: receiver CTLE peaking (8, 10, 12, 14, 6 by key; one step more
//   on lanes 18-29, which share their front end with SATA), receiver gain (4, 5, 6, 7, 3) and,
//   for keys 1-4, the transmitter preset hint (5, 6, 7, 4). Lanes 18-23 carry their key-0
//   peaking row twice; applying it again writes the same bits.
// - SATA, register 0x150: gen-3 equaliser boost (4, 6, 8, 10, 3 on lanes 18 and 19; 5, 7, 9,
//   11, 4 on lanes 22-29), squelch threshold (2, 2, 3, 3, 4) and, for keys 3 and 4, the clock
//   recovery gain (6, 7).
// - SATA, register 0xA0: gen-1 and gen-2 transmitter amplitude in one entry (0x30/0x28 for key 0,
//   rising by 4 per key), gen-3 amplitude (0x20, rising by 4 per key) and, for key 4 on lanes
//   22-29, the slowest transmitter edge (slew code 3).
//
// Board entries raise or lower a few lanes' values for the routing of boards 0x40-0x46, 0x48 and
// 0x58. Board 0x48 trims only the low four bits of lane 24's gen-3 boost and one amplitude at a
// time on lanes 24 and 25: writes that the SATA tuning words cannot carry whole.
#include "policy/HsioTuningTable.h"

namespace {

constexpr uint32_t HSIO_KEY_COUNT = 5;

consteval uint32_t LaneRange(uint32_t first, uint32_t last) {
    return static_cast<uint32_t>((~0ull << first) & ~(~0ull << (last + 1)));
}

constexpr uint32_t ROOT_PORT_LANES = LaneRange(6, 13) | LaneRange(18, 29);
constexpr uint32_t SATA_LANES = LaneRange(18, 19) | LaneRange(22, 29);

struct KeyRange {
    uint8_t First;
    uint8_t Last;
};
constexpr KeyRange ALL_KEYS{0, HSIO_KEY_COUNT - 1};

// One register field (or fields written together) for a set of lanes and a range of keys.
struct GenericRun {
    uint8_t LaneKind;
    uint16_t Register;
    uint32_t Sets; // the bits the entries write
    uint32_t Lanes;
    KeyRange Keys;
    uint32_t ValueByKey[HSIO_KEY_COUNT]; // the register value each key's entry writes
};

// A field's value for each key; keys outside the run's range are not used.
struct ByKey {
    uint32_t Values[HSIO_KEY_COUNT];
};

consteval uint32_t Field(BitField field, uint32_t value) {
    return static_cast<uint32_t>(field.Value(value));
}

consteval GenericRun FieldRun(uint8_t kind, uint16_t reg, BitField field, uint32_t lanes,
                              KeyRange keys, ByKey values) {
    GenericRun run{kind, reg, static_cast<uint32_t>(field.Mask()), lanes, keys, {}};
    for (uint32_t key = 0; key < HSIO_KEY_COUNT; ++key) {
        run.ValueByKey[key] = Field(field, values.Values[key]);
    }
    return run;
}

consteval GenericRun PcieRun(BitField field, uint32_t lanes, KeyRange keys, ByKey values) {
    return FieldRun(HSIO_LANE_KIND_PCIE, HSIO_PCIE_RX_EQ, field, lanes, keys, values);
}

consteval GenericRun SataRun(uint16_t reg, BitField field, uint32_t lanes, KeyRange keys,
                             ByKey values) {
    return FieldRun(HSIO_LANE_KIND_SATA, reg, field, lanes, keys, values);
}

consteval uint32_t SataAmplitude(uint32_t gen1, uint32_t gen2) {
    return Field(HSIO_SATA_TX_GEN1_AMPLITUDE, gen1) | Field(HSIO_SATA_TX_GEN2_AMPLITUDE, gen2);
}

constexpr uint32_t SATA_AMPLITUDE_FIELDS =
    static_cast<uint32_t>(HSIO_SATA_TX_GEN1_AMPLITUDE.Mask() | HSIO_SATA_TX_GEN2_AMPLITUDE.Mask());

constexpr GenericRun GENERIC_RUNS[] = {
    PcieRun(HSIO_PCIE_RX_CTLE_PEAKING, LaneRange(4, 4), ALL_KEYS, {8, 10, 12, 14, 6}),
    PcieRun(HSIO_PCIE_RX_CTLE_PEAKING, LaneRange(6, 13), ALL_KEYS, {8, 10, 12, 14, 6}),
    PcieRun(HSIO_PCIE_RX_CTLE_PEAKING, LaneRange(18, 29), ALL_KEYS, {9, 11, 13, 15, 7}),
    PcieRun(HSIO_PCIE_RX_CTLE_PEAKING, LaneRange(18, 23), {0, 0}, {9}),
    PcieRun(HSIO_PCIE_RX_GAIN, ROOT_PORT_LANES, ALL_KEYS, {4, 5, 6, 7, 3}),
    PcieRun(HSIO_PCIE_RX_PRESET_HINT, ROOT_PORT_LANES, {1, 4}, {0, 5, 6, 7, 4}),

    SataRun(HSIO_SATA_RX, HSIO_SATA_RX_GEN3_EQ_BOOST, LaneRange(18, 19), ALL_KEYS,
            {4, 6, 8, 10, 3}),
    SataRun(HSIO_SATA_RX, HSIO_SATA_RX_GEN3_EQ_BOOST, LaneRange(22, 29), ALL_KEYS,
            {5, 7, 9, 11, 4}),
    SataRun(HSIO_SATA_RX, HSIO_SATA_RX_SQUELCH, SATA_LANES, ALL_KEYS, {2, 2, 3, 3, 4}),
    SataRun(HSIO_SATA_RX, HSIO_SATA_RX_CDR_GAIN, SATA_LANES, {3, 4}, {0, 0, 0, 6, 7}),

    {HSIO_LANE_KIND_SATA,
     HSIO_SATA_TX,
     SATA_AMPLITUDE_FIELDS,
     SATA_LANES,
     ALL_KEYS,
     {SataAmplitude(0x30, 0x28), SataAmplitude(0x34, 0x2C), SataAmplitude(0x38, 0x30),
      SataAmplitude(0x3C, 0x34), SataAmplitude(0x3F, 0x38)}},
    SataRun(HSIO_SATA_TX, HSIO_SATA_TX_GEN3_AMPLITUDE, SATA_LANES, ALL_KEYS,
            {0x20, 0x24, 0x28, 0x2C, 0x30}),
    SataRun(HSIO_SATA_TX, HSIO_SATA_TX_SLEW, LaneRange(22, 29), {4, 4}, {0, 0, 0, 0, 3}),
};

consteval HsioTuningEntry Entry(uint8_t kind, uint8_t lane, uint16_t reg, uint32_t sets,
                                uint32_t value, uint16_t key, uint16_t board) {
    return {lane, kind, reg, value, ~sets, key, board};
}

consteval HsioTuningEntry PcieCtle(uint16_t board, uint8_t lane, uint16_t key, uint32_t peaking) {
    return Entry(HSIO_LANE_KIND_PCIE, lane, HSIO_PCIE_RX_EQ,
                 static_cast<uint32_t>(HSIO_PCIE_RX_CTLE_PEAKING.Mask()),
                 Field(HSIO_PCIE_RX_CTLE_PEAKING, peaking), key, board);
}

consteval HsioTuningEntry PcieGain(uint16_t board, uint8_t lane, uint32_t gain) {
    return Entry(HSIO_LANE_KIND_PCIE, lane, HSIO_PCIE_RX_EQ,
                 static_cast<uint32_t>(HSIO_PCIE_RX_GAIN.Mask()), Field(HSIO_PCIE_RX_GAIN, gain), 0,
                 board);
}

consteval HsioTuningEntry SataField(uint16_t board, uint8_t lane, uint16_t reg, BitField field,
                                    uint32_t value) {
    return Entry(HSIO_LANE_KIND_SATA, lane, reg, static_cast<uint32_t>(field.Mask()),
                 Field(field, value), 0, board);
}

consteval HsioTuningEntry SataBoost(uint16_t board, uint8_t lane, uint32_t boost) {
    return SataField(board, lane, HSIO_SATA_RX, HSIO_SATA_RX_GEN3_EQ_BOOST, boost);
}

consteval HsioTuningEntry SataAmplitudes(uint16_t board, uint8_t lane, uint32_t gen1,
                                         uint32_t gen2) {
    return Entry(HSIO_LANE_KIND_SATA, lane, HSIO_SATA_TX, SATA_AMPLITUDE_FIELDS,
                 SataAmplitude(gen1, gen2), 0, board);
}

// Board 0x48's trim of the gen-3 boost: its low four bits alone.
constexpr BitField SATA_BOOST_LOW_FOUR_BITS{27, 24};

constexpr HsioTuningEntry BOARD_ENTRIES[] = {
    PcieCtle(0x40, 6, 0, 12),
    PcieCtle(0x40, 7, 0, 12),
    PcieCtle(0x40, 8, 0, 11),
    PcieCtle(0x40, 9, 0, 11),
    SataBoost(0x40, 18, 6),
    SataAmplitudes(0x40, 18, 0x34, 0x2C),

    PcieCtle(0x41, 10, 0, 13),
    PcieCtle(0x41, 11, 0, 13),
    PcieCtle(0x41, 12, 0, 12),
    PcieCtle(0x41, 13, 0, 12),
    SataAmplitudes(0x41, 25, 0x2E, 0x26),
    SataAmplitudes(0x41, 26, 0x2E, 0x26),

    PcieCtle(0x42, 18, 0, 14),
    PcieCtle(0x42, 19, 0, 14),
    PcieCtle(0x42, 20, 0, 13),
    PcieCtle(0x42, 21, 0, 13),
    PcieCtle(0x42, 26, 1, 16),
    PcieCtle(0x42, 27, 1, 16),
    SataBoost(0x42, 24, 8),
    SataAmplitudes(0x42, 28, 0, 0),
    SataAmplitudes(0x42, 29, 0x3A, 0x32),

    PcieCtle(0x43, 22, 0, 12),
    PcieCtle(0x43, 23, 0, 12),
    PcieCtle(0x43, 24, 0, 12),
    PcieCtle(0x43, 25, 0, 12),
    SataBoost(0x43, 19, 6),
    SataAmplitudes(0x43, 19, 0x36, 0x2E),

    PcieCtle(0x44, 6, 0, 10),
    PcieCtle(0x44, 7, 0, 10),
    PcieCtle(0x44, 8, 0, 10),
    PcieCtle(0x44, 9, 0, 10),
    PcieCtle(0x44, 18, 2, 17),
    PcieCtle(0x44, 19, 2, 17),
    SataBoost(0x44, 22, 7),
    SataBoost(0x44, 23, 7),

    PcieCtle(0x45, 26, 0, 11),
    PcieCtle(0x45, 27, 0, 11),
    PcieCtle(0x45, 28, 0, 10),
    PcieCtle(0x45, 29, 0, 10),
    SataAmplitudes(0x45, 27, 0x32, 0x2A),
    SataAmplitudes(0x45, 28, 0x32, 0x2A),

    PcieCtle(0x46, 10, 0, 9),
    PcieCtle(0x46, 11, 0, 9),
    PcieCtle(0x46, 12, 0, 9),
    PcieCtle(0x46, 13, 0, 9),
    SataAmplitudes(0x46, 24, 0x38, 0x30),
    SataAmplitudes(0x46, 25, 0x38, 0x30),

    PcieCtle(0x48, 6, 0, 13),
    PcieCtle(0x48, 7, 0, 13),
    PcieGain(0x48, 6, 6),
    PcieGain(0x48, 7, 6),
    SataField(0x48, 24, HSIO_SATA_RX, SATA_BOOST_LOW_FOUR_BITS, 3),
    SataField(0x48, 24, HSIO_SATA_TX, HSIO_SATA_TX_GEN2_AMPLITUDE, 0x2A),
    SataBoost(0x48, 25, 10),
    SataField(0x48, 25, HSIO_SATA_TX, HSIO_SATA_TX_GEN1_AMPLITUDE, 0x3C),

    PcieCtle(0x58, 22, 0, 15),
    PcieCtle(0x58, 23, 0, 15),
    PcieCtle(0x58, 24, 0, 14),
    PcieCtle(0x58, 25, 0, 14),
    SataBoost(0x58, 26, 9),
    SataAmplitudes(0x58, 26, 0x3E, 0x36),
};

consteval uint32_t GenericEntryCount() {
    uint32_t count = 0;
    for (const GenericRun& run : GENERIC_RUNS) {
        for (uint32_t lane = 0; lane < 32; ++lane) {
            if ((run.Lanes >> lane & 1) != 0) {
                count += run.Keys.Last - run.Keys.First + 1u;
            }
        }
    }
    return count;
}
constexpr uint32_t BOARD_ENTRY_COUNT = sizeof(BOARD_ENTRIES) / sizeof(BOARD_ENTRIES[0]);
static_assert(GenericEntryCount() + BOARD_ENTRY_COUNT == HSIO_TUNING_ENTRY_COUNT);

consteval HsioTuningEntries BuildTable() {
    HsioTuningEntries table{};
    uint32_t row = 0;
    for (const GenericRun& run : GENERIC_RUNS) {
        for (uint8_t lane = 0; lane < 32; ++lane) {
            if ((run.Lanes >> lane & 1) == 0) {
                continue;
            }
            for (uint16_t key = run.Keys.First; key <= run.Keys.Last; ++key) {
                table.Rows[row++] = Entry(run.LaneKind, lane, run.Register, run.Sets,
                                          run.ValueByKey[key], key, HSIO_BOARD_ANY);
            }
        }
    }
    for (const HsioTuningEntry& entry : BOARD_ENTRIES) {
        table.Rows[row++] = entry;
    }
    return table;
}

} // namespace

constexpr HsioTuningEntries HsioTuningTable = BuildTable();

HsioTuningSelection SelectHsioTuningTable(uint32_t pchStepping) {
    if (pchStepping == 3 || pchStepping == 4) {
        return {HsioTuningTable.Rows, HSIO_TUNING_ENTRY_COUNT};
    }
    return {nullptr, 0};
}

// The table's composition, checked where it is built.
namespace {

consteval bool Same(const HsioTuningEntry& a, const HsioTuningEntry& b) {
    return a.Lane == b.Lane && a.LaneKind == b.LaneKind && a.Register == b.Register &&
           a.Value == b.Value && a.Mask == b.Mask && a.SettingKey == b.SettingKey &&
           a.BoardKey == b.BoardKey;
}

template <typename Predicate>
consteval uint32_t CountEntries(Predicate predicate) {
    uint32_t count = 0;
    for (const HsioTuningEntry& entry : HsioTuningTable.Rows) {
        count += predicate(entry) ? 1 : 0;
    }
    return count;
}

consteval bool Contains(const HsioTuningEntry& wanted) {
    return CountEntries([&](const HsioTuningEntry& e) consteval { return Same(e, wanted); }) != 0;
}

consteval uint32_t CountOf(uint8_t kind, uint16_t reg) {
    return CountEntries(
        [&](const HsioTuningEntry& e) { return e.LaneKind == kind && e.Register == reg; });
}

consteval uint32_t BoardEntriesOf(uint8_t kind) {
    return CountEntries([&](const HsioTuningEntry& e) {
        return e.LaneKind == kind && e.BoardKey != HSIO_BOARD_ANY;
    });
}

constexpr uint16_t BOARD_KEYS[] = {0x40, 0x41, 0x42, 0x43, 0x44,
                                   0x45, 0x46, 0x48, 0x58, HSIO_BOARD_ANY};

consteval bool BoardKeysAreExactly() {
    for (uint16_t board : BOARD_KEYS) {
        if (CountEntries([&](const HsioTuningEntry& e) { return e.BoardKey == board; }) == 0) {
            return false;
        }
    }
    return CountEntries([](const HsioTuningEntry& e) {
               for (uint16_t board : BOARD_KEYS) {
                   if (e.BoardKey == board) {
                       return true;
                   }
               }
               return false;
           }) == HSIO_TUNING_ENTRY_COUNT;
}

consteval bool SettingKeysAreExactly0To4() {
    for (uint16_t key = 0; key < HSIO_KEY_COUNT; ++key) {
        if (CountEntries([&](const HsioTuningEntry& e) { return e.SettingKey == key; }) == 0) {
            return false;
        }
    }
    return CountEntries([](const HsioTuningEntry& e) { return e.SettingKey >= HSIO_KEY_COUNT; }) ==
           0;
}

// Generic entries that repeat an earlier entry, and the lanes they are on.
consteval uint32_t RepeatedGenericEntries() {
    uint32_t repeats = 0;
    for (uint32_t i = 0; i < HSIO_TUNING_ENTRY_COUNT; ++i) {
        const HsioTuningEntry& entry = HsioTuningTable.Rows[i];
        if (entry.BoardKey != HSIO_BOARD_ANY) {
            continue;
        }
        for (uint32_t j = 0; j < i; ++j) {
            if (Same(HsioTuningTable.Rows[j], entry)) {
                ++repeats;
                break;
            }
        }
    }
    return repeats;
}

} // namespace

// 331 + 128 + 121 entries: none of any other kind or register.
static_assert(CountOf(HSIO_LANE_KIND_PCIE, HSIO_PCIE_RX_EQ) == 331);
static_assert(CountOf(HSIO_LANE_KIND_SATA, HSIO_SATA_RX) == 128);
static_assert(CountOf(HSIO_LANE_KIND_SATA, HSIO_SATA_TX) == 121);
static_assert(BoardEntriesOf(HSIO_LANE_KIND_PCIE) == 40);
static_assert(BoardEntriesOf(HSIO_LANE_KIND_SATA) == 21);
static_assert(BoardKeysAreExactly());
static_assert(SettingKeysAreExactly0To4());
static_assert(RepeatedGenericEntries() == 6);
static_assert(CountEntries([](const HsioTuningEntry& e) { return (e.Value & e.Mask) != 0; }) == 0,
              "every value lies inside the bits its entry sets");

static_assert(Contains({4, HSIO_LANE_KIND_PCIE, 0x164, 0x00080000, 0xFFE0FFFF, 0, 0xFFFF}));
static_assert(Contains({22, HSIO_LANE_KIND_SATA, 0x150, 0x05000000, 0xC0FFFFFF, 0, 0xFFFF}));
static_assert(Contains({28, HSIO_LANE_KIND_SATA, 0xA0, 0, 0xFFC0C0FF, 0, 0x42}));
