// ConsoleInfo: the console and debug-port configuration later firmware finds in ConsoleInfoHob,
// and the console cases the board strap selects.
#pragma once

#include "pi/PiTypes.h"

struct [[gnu::packed]] ConsoleInfo {
    uint32_t ConsoleKind;
    Guid ConsoleTypeGuid;
    uint16_t ConsolePortValue; // also handed to the PCD as token CONSOLE_PCD_TOKEN
    uint16_t ConsoleParameter22;
    uint8_t ConsolePresent;
    uint8_t Reserved25;
    uint16_t Reserved26;
    uint32_t ConsoleParameter28;
    uint32_t ConsoleParameter32;
};
static_assert(sizeof(ConsoleInfo) == 36);
static_assert(offsetof(ConsoleInfo, ConsoleKind) == 0);
static_assert(offsetof(ConsoleInfo, ConsoleTypeGuid) == 4);
static_assert(offsetof(ConsoleInfo, ConsolePortValue) == 20);
static_assert(offsetof(ConsoleInfo, ConsoleParameter22) == 22);
static_assert(offsetof(ConsoleInfo, ConsolePresent) == 24);
static_assert(offsetof(ConsoleInfo, Reserved25) == 25);
static_assert(offsetof(ConsoleInfo, Reserved26) == 26);
static_assert(offsetof(ConsoleInfo, ConsoleParameter28) == 28);
static_assert(offsetof(ConsoleInfo, ConsoleParameter32) == 32);

inline constexpr uint32_t CONSOLE_PCD_TOKEN = 6;
inline constexpr uint16_t CONSOLE_PARAMETER_22 = 0x2258;
inline constexpr uint32_t CONSOLE_PARAMETERS_28_32 = 0x713F0003;
// Only the strap's low six bits choose the console.
inline constexpr uint8_t BOARD_STRAP_CONSOLE_MASK = 0x3F;

// The wiring work a console needs besides its record.
enum class ConsoleWiring : uint8_t {
    None,
    ConsoleControl, // bit 2 of board controller port 0xA22
    SuperIo,        // the Super I/O set-up, port 0xA2E = 0xFF, then as ConsoleControl
};

struct ConsoleCase {
    uint8_t StrapCase; // strap AND BOARD_STRAP_CONSOLE_MASK
    uint32_t Kind;
    uint16_t PortValue;
    ConsoleWiring Wiring;
};

inline constexpr ConsoleCase CONSOLE_CASES[] = {
    {0, 4, 0x82C0, ConsoleWiring::SuperIo},        {1, 1, 0x802E, ConsoleWiring::None},
    {2, 3, 0x82BF, ConsoleWiring::ConsoleControl}, {3, 0, 0x802F, ConsoleWiring::None},
    {11, 2, 0x8115, ConsoleWiring::None},
};
// Every strap case not in CONSOLE_CASES.
inline constexpr ConsoleCase CONSOLE_CASE_OTHER = {0xFF, 3, 0x8888, ConsoleWiring::None};

constexpr const ConsoleCase& FindConsoleCase(uint8_t strap) {
    for (const ConsoleCase& entry : CONSOLE_CASES) {
        if (entry.StrapCase == (strap & BOARD_STRAP_CONSOLE_MASK)) {
            return entry;
        }
    }
    return CONSOLE_CASE_OTHER;
}
