// The constant tables of the PCH policy: the defaults given as lists, and the board tables of
// the update (clock requests and USB over-current pins per board). A board difference is a row.
#pragma once

#include "core/PciHeader.h"
#include "policy/PchPolicy.h"

inline constexpr uint16_t PCH_SMBUS_IO_BASE = 0xEFA0;
// The subsystem ids the PCH's functions report unless the board gives its own: the PCH's vendor
// id in the low half, the subsystem id in the high half.
inline constexpr BitField SUBSYSTEM_IDS_VENDOR{15, 0};
inline constexpr BitField SUBSYSTEM_IDS_SUBSYSTEM{31, 16};
inline constexpr uint16_t PCH_DEFAULT_SUBSYSTEM_ID = 0x7270;
inline constexpr uint32_t PCH_DEFAULT_SUBSYSTEM_IDS =
    static_cast<uint32_t>(SUBSYSTEM_IDS_VENDOR.Value(PCH_VENDOR_ID) |
                          SUBSYSTEM_IDS_SUBSYSTEM.Value(PCH_DEFAULT_SUBSYSTEM_ID));
static_assert(PCH_DEFAULT_SUBSYSTEM_IDS == 0x72708086);

inline constexpr PchLaneParams LANE_PARAM_LIST_DEFAULT[PCH_LANE_PARAM_LIST_ENTRIES] = {
    {6, 2, {}}, {4, 2, {}}, {8, 2, {}}, {2, 2, {}}, {10, 2, {}}};

inline constexpr uint8_t RESERVED_SMBUS_ADDRESSES_DEFAULT[PCH_RESERVED_SMBUS_ADDRESSES] = {
    0xA0, 0xA2, 0xA4, 0xA6};
// What the update writes over them. Consumers of the record may rely on these four bytes, so they
// stay as the firmware has always written them.
inline constexpr uint8_t RESERVED_SMBUS_ADDRESSES_UPDATED[PCH_RESERVED_SMBUS_ADDRESSES] = {
    0xA2, 0xA0, 0xA2, 0xA0};

inline constexpr uint8_t USB2_OVER_CURRENT_DEFAULT[PCH_MAX_USB2_PORTS] = {0, 0, 1, 1, 2, 2, 3, 3,
                                                                          4, 4, 5, 5, 6, 6, 0, 0};
inline constexpr uint8_t USB3_OVER_CURRENT_DEFAULT[PCH_MAX_USB3_PORTS] = {0, 0, 1, 1, 2,
                                                                          2, 0, 0, 0, 0};

inline constexpr uint8_t INTA = 1;
inline constexpr uint8_t INTB = 2;
inline constexpr uint8_t INTC = 3;
inline constexpr uint8_t INTD = 4;

inline constexpr PchInterruptRoute INTERRUPT_ROUTES_DEFAULT[] = {
    {31, 3, INTA, 16}, {31, 4, INTA, 16}, {31, 6, INTA, 16}, {31, 7, INTA, 16}, {30, 0, INTA, 20},
    {30, 1, INTB, 21}, {30, 2, INTC, 22}, {30, 3, INTD, 23}, {30, 4, INTB, 21}, {30, 5, INTC, 22},
    {30, 6, INTD, 23}, {29, 0, INTA, 16}, {29, 1, INTB, 17}, {29, 2, INTC, 18}, {29, 3, INTD, 19},
    {29, 4, INTA, 16}, {29, 5, INTB, 17}, {29, 6, INTC, 18}, {29, 7, INTD, 19}, {28, 0, INTA, 16},
    {28, 1, INTB, 17}, {28, 2, INTC, 18}, {28, 3, INTD, 19}, {28, 4, INTA, 16}, {28, 5, INTB, 17},
    {28, 6, INTC, 18}, {28, 7, INTD, 19}, {27, 0, INTA, 16}, {27, 1, INTB, 17}, {27, 2, INTC, 18},
    {27, 3, INTD, 19}, {25, 0, INTA, 32}, {23, 0, INTA, 16}, {22, 0, INTA, 16}, {22, 1, INTB, 17},
    {22, 2, INTC, 18}, {22, 3, INTD, 19}, {22, 4, INTA, 16}, {21, 0, INTA, 16}, {21, 1, INTB, 17},
    {21, 2, INTC, 18}, {21, 3, INTD, 19}, {20, 0, INTA, 16}, {20, 1, INTB, 17}, {20, 2, INTC, 18},
    {20, 3, INTA, 16}, {19, 0, INTA, 20}};
static_assert(sizeof INTERRUPT_ROUTES_DEFAULT / sizeof INTERRUPT_ROUTES_DEFAULT[0] == 47);
// The compact series' two further serial-I/O functions.
inline constexpr PchInterruptRoute INTERRUPT_ROUTES_COMPACT_EXTRA[] = {{25, 1, INTB, 33},
                                                                       {25, 2, INTC, 34}};

inline constexpr uint8_t PIRQ_ROUTES_DEFAULT[PCH_PIRQ_ROUTES] = {11, 10, 11, 11, 11, 11, 11, 11};

// A set of boards that share a row.
struct BoardIdList {
    uint16_t Ids[7];
    uint8_t Count;

    constexpr bool Contains(uint16_t boardId) const {
        for (uint8_t i = 0; i < Count; ++i) {
            if (Ids[i] == boardId) {
                return true;
            }
        }
        return false;
    }
};

struct ClockRequestRoute {
    uint8_t RootPort;
    uint8_t Number;
};

inline constexpr uint8_t LAN_CLOCK_REQUEST_NONE = 0xFF;

// The clock-request line of each root port the board wires, and the LAN's.
struct BoardClockRequests {
    BoardIdList Boards;
    ClockRequestRoute Routes[7];
    uint8_t RouteCount;
    uint8_t LanNumber;   // LAN_CLOCK_REQUEST_NONE: the board gives the LAN none
    bool RootPort8Extra; // root port 8 also gets option bit 31 and ROOT_PORT8_EXTRA_WORD08
};

inline constexpr uint8_t ROOT_PORT8 = 8;
inline constexpr uint32_t ROOT_PORT8_EXTRA_WORD08 = 0x01050004;

inline constexpr BoardClockRequests BOARD_CLOCK_REQUESTS[] = {
    {{{0x04, 0x05, 0x14}, 3}, {{0, 2}, {4, 3}, {5, 1}, {8, 5}, {9, 4}}, 5, 3, false},
    {{{0x09, 0x20}, 2}, {{1, 1}, {2, 5}, {3, 4}, {4, 3}, {8, 2}}, 5, LAN_CLOCK_REQUEST_NONE, false},
    {{{0x0A}, 1}, {{2, 5}, {3, 2}, {4, 3}, {5, 4}, {6, 0}, {8, 1}}, 6, 2, false},
    {{{0x0B, 0x0C, 0x1B}, 3}, {{2, 5}, {3, 2}, {4, 3}, {5, 4}, {8, 1}}, 5, 2, false},
    {{{0x21}, 1}, {{2, 5}}, 1, LAN_CLOCK_REQUEST_NONE, false},
    {{{0x40, 0x41, 0x42, 0x43, 0x46, 0x49, 0x51}, 7},
     {{3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {16, 7}},
     7,
     2,
     false},
    {{{0x44, 0x45, 0x48}, 3}, {{5, 1}, {6, 2}, {7, 3}, {8, 4}, {13, 5}, {16, 7}}, 6, 9, true},
};

inline constexpr uint8_t OVER_CURRENT_KEEP = 0xFF;
inline constexpr uint32_t BOARD_USB2_OVER_CURRENT_PORTS = 14; // ports 14 and 15 keep theirs

struct BoardOverCurrentPins {
    BoardIdList Boards;
    uint8_t Usb2[BOARD_USB2_OVER_CURRENT_PORTS];
    uint8_t Usb3[PCH_MAX_USB3_PORTS]; // OVER_CURRENT_KEEP: the port keeps its pin
};

inline constexpr BoardOverCurrentPins BOARD_OVER_CURRENT_PINS[] = {
    {{{0x04, 0x05, 0x14}, 3},
     {0, 2, 8, 8, 2, 8, 8, 8, 1, 8, 8, 8, 8, 8},
     {0, 8, 8, 1, 8, 8, OVER_CURRENT_KEEP, OVER_CURRENT_KEEP, OVER_CURRENT_KEEP,
      OVER_CURRENT_KEEP}},
    {{{0x09, 0x20, 0x21}, 3},
     {0, 1, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
     {0, 1, 8, 8, 8, 8, OVER_CURRENT_KEEP, OVER_CURRENT_KEEP, OVER_CURRENT_KEEP,
      OVER_CURRENT_KEEP}},
    {{{0x0B, 0x1B}, 2},
     {0, 2, 8, 1, 8, 2, 2, 8, 8, 8, 8, 8, 8, 8},
     {0, 8, 8, 1, 2, 8, OVER_CURRENT_KEEP, OVER_CURRENT_KEEP, OVER_CURRENT_KEEP,
      OVER_CURRENT_KEEP}},
    {{{0x40, 0x41, 0x43, 0x46, 0x51}, 5},
     {5, 5, 4, 4, 1, 1, 0, 0, 2, 2, 8, 8, 8, 8},
     {8, 1, 1, 0, 0, 8, 2, 2, 8, 8}},
    {{{0x42}, 1}, {2, 5, 4, 4, 1, 1, 8, 0, 5, 2, 8, 6, 3, 6}, {8, 1, 1, 0, 0, 8, 2, 2, 3, 8}},
    {{{0x44, 0x45, 0x48}, 3},
     {5, 3, 8, 8, 8, 0, 0, 2, 2, 1, 1, 8, 4, 4},
     {5, 8, 3, 8, 1, 0, 0, 2, 2, 1}},
};
