// The two tables are built at compile time from runs of pads sharing one PadConfig; the strap-N
// table is the strap-0 table with seven pads changed. A PadConfig word packs a pad's fields as
// gpio/GpioPadConfig.h lists them; that header reads the most common word, 0x02A022F1, field by
// field. The words stay words here: each is one pad's line of the board's pin sheet.
#include "gpio/BoardGpioTables.h"

#include "gpio/GpioGroups.h"

struct PadRun {
    uint16_t GroupId;
    uint8_t FirstPad;
    uint8_t LastPad;
    uint32_t PadConfig;
};

constexpr PadRun STRAP0_RUNS[] = {
    {0x0100, 11, 11, 0x02A022C3}, {0x0100, 12, 12, 0x026002C7}, {0x0100, 13, 13, 0x02602143},
    {0x0100, 15, 15, 0x326002C3}, {0x0100, 16, 23, 0x02A022F1},

    {0x0101, 0, 4, 0x02A022F1},   {0x0101, 5, 7, 0x02A02143},   {0x0101, 8, 8, 0x02A022F1},
    {0x0101, 9, 9, 0x02A02143},   {0x0101, 10, 11, 0x02A022F1}, {0x0101, 12, 13, 0x02602143},
    {0x0101, 14, 14, 0x12A02143}, {0x0101, 15, 23, 0x02A022F1},

    {0x0102, 0, 1, 0x026002C3},   {0x0102, 2, 2, 0x02A022F1},   {0x0102, 3, 4, 0x026002C3},
    {0x0102, 5, 5, 0x02A022F1},   {0x0102, 6, 7, 0x026002C3},   {0x0102, 8, 21, 0x02A022F1},
    {0x0102, 22, 22, 0x02A022C1}, {0x0102, 23, 23, 0x026122D1},

    {0x0103, 0, 23, 0x02A022F1},

    {0x0104, 0, 7, 0x02A022F1},   {0x0104, 8, 8, 0x02A02143},   {0x0104, 9, 12, 0x026002C3},

    {0x0105, 0, 14, 0x02A022F1},  {0x0105, 15, 15, 0x026002C3}, {0x0105, 16, 23, 0x02A022F1},

    {0x0106, 0, 23, 0x02A022F1},

    {0x0107, 0, 23, 0x02A022F1},

    {0x0108, 0, 2, 0x02A002C3},   {0x0108, 3, 3, 0x02A022F1},   {0x0108, 4, 4, 0x02A002C3},
    {0x0108, 5, 6, 0x02A022F1},   {0x0108, 7, 7, 0x02A002C3},   {0x0108, 8, 8, 0x12A002C3},
    {0x0108, 9, 10, 0x02A022F1},

    {0x0109, 0, 0, 0x02A022F1},   {0x0109, 1, 1, 0x02202143},   {0x0109, 2, 2, 0x3E252143},
    {0x0109, 3, 3, 0x322002C3},   {0x0109, 4, 6, 0x02202143},   {0x0109, 7, 7, 0x02A022F1},
    {0x0109, 8, 8, 0x02202143},   {0x0109, 9, 9, 0x02A022F1},   {0x0109, 10, 11, 0x02202143},
};

struct PadChange {
    uint32_t PadId;
    uint32_t PadConfig;
};

constexpr PadChange STRAP_N_CHANGES[] = {
    {0x01010005, 0x02A022F1}, {0x0104000B, 0x02A022F1}, {0x0104000C, 0x02A022F1},
    {0x01080005, 0x02A002C3}, {0x01080006, 0x12A002C3}, {0x01080009, 0x02A002C3},
    {0x0108000A, 0x12A002C3},
};

consteval uint32_t RunRows() {
    uint32_t rows = 0;
    for (const PadRun& run : STRAP0_RUNS) {
        rows += run.LastPad - run.FirstPad + 1u;
    }
    return rows;
}
static_assert(RunRows() == GPIO_BOARD_TABLE_ROWS);

consteval GpioBoardTable ExpandRuns() {
    GpioBoardTable table{};
    uint32_t row = 0;
    for (const PadRun& run : STRAP0_RUNS) {
        for (uint32_t pad = run.FirstPad; pad <= run.LastPad; ++pad) {
            const auto padId = static_cast<uint32_t>(GPIO_PAD_ID_GROUP.Value(run.GroupId) |
                                                     GPIO_PAD_ID_NUMBER.Value(pad));
            table.Rows[row++] = {padId, run.PadConfig, 0};
        }
    }
    return table;
}

consteval GpioBoardTable WithStrapNChanges(GpioBoardTable table) {
    for (const PadChange& change : STRAP_N_CHANGES) {
        for (GpioPadEntry& row : table.Rows) {
            if (row.PadId == change.PadId) {
                row.PadConfig = change.PadConfig;
            }
        }
    }
    return table;
}

constexpr GpioBoardTable BoardGpioTableStrap0 = ExpandRuns();
constexpr GpioBoardTable BoardGpioTableStrapN = WithStrapNChanges(ExpandRuns());

// Sorted by group and pad, each pad once.
consteval bool Sorted(const GpioBoardTable& table) {
    for (uint32_t row = 1; row < GPIO_BOARD_TABLE_ROWS; ++row) {
        if (table.Rows[row - 1].PadId >= table.Rows[row].PadId) {
            return false;
        }
    }
    return true;
}
static_assert(Sorted(BoardGpioTableStrap0));

// The tables differ in exactly the seven changed rows.
consteval uint32_t DifferingRows() {
    uint32_t differing = 0;
    for (uint32_t row = 0; row < GPIO_BOARD_TABLE_ROWS; ++row) {
        const GpioPadEntry& a = BoardGpioTableStrap0.Rows[row];
        const GpioPadEntry& b = BoardGpioTableStrapN.Rows[row];
        differing += a.PadId != b.PadId || a.PadConfig != b.PadConfig ? 1 : 0;
    }
    return differing;
}
static_assert(DifferingRows() == sizeof(STRAP_N_CHANGES) / sizeof(PadChange));
