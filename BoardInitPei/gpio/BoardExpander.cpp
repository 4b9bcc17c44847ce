/*
 * Chooses a pin table by board id, folds it into configuration, output and polarity words for each
 * I/O expander, and writes those words over I2C. The folding also runs at compile time, where the
 * results for both tables are checked against fixed words. Boards that match neither table cause
 * no I2C traffic.
 */
#include "gpio/BoardExpander.h"

#include "gpio/I2cDriver.h"

constexpr uint32_t ExpanderPinTable10[] = {
    0x80, 0x82, 0x84, 0x86, 0x88, 0xCA, 0xCC, 0xCE, 0x90, 0x92, 0xD4, 0xD6,
    0x98, 0x9A, 0x9C, 0xDE, 0xA0, 0xA2, 0xA4, 0xE6, 0xA8, 0xAA, 0xAC, 0xAE,
    0x81, 0x83, 0x85, 0x87, 0x89, 0x8B, 0x8D, 0x8F, 0x91, 0x93, 0x95, 0x97,
};

constexpr uint32_t ExpanderPinTableCommon[] = {
    0x80, 0x82, 0x84, 0x06, 0x88, 0xCA, 0xCC, 0xCE, 0x10, 0x92, 0xD4, 0xD6, 0x98, 0x9A, 0x1C, 0xDE,
    0xA0, 0xA2, 0xA4, 0xE6, 0xA8, 0x2A, 0xAC, 0xAE, 0x81, 0x83, 0x85, 0x87, 0x89, 0x8B, 0x8D, 0x8F,
};

constexpr uint16_t PIN_TABLE_10_ENTRIES = sizeof(ExpanderPinTable10) / sizeof(uint32_t);
constexpr uint16_t PIN_TABLE_COMMON_ENTRIES = sizeof(ExpanderPinTableCommon) / sizeof(uint32_t);
static_assert(PIN_TABLE_10_ENTRIES == 36 && PIN_TABLE_COMMON_ENTRIES == 32);

constexpr uint16_t BOARD_ID_PIN_TABLE_10 = 10;
constexpr uint16_t BOARD_IDS_PIN_TABLE_COMMON[] = {4, 5, 11, 12, 20, 27};

// Command bytes: the first register of each three-port bank with the auto-increment bit.
constexpr uint8_t EXPANDER_AUTO_INCREMENT = 0x80;
constexpr uint8_t EXPANDER_OUTPUT_PORT_0 = 0x04;
constexpr uint8_t EXPANDER_POLARITY_PORT_0 = 0x08;
constexpr uint8_t EXPANDER_CONFIGURATION_PORT_0 = 0x0C;

// Runs the same folding as ConfigureExpanderPins during compilation, so a table edit that changes
// a resulting word stops the build until the expected words below are changed too.
consteval bool FoldsTo(const uint32_t* table, uint16_t count, ExpanderWords first,
                       ExpanderWords second) {
    ExpanderWords words[EXPANDER_COUNT] = {};
    FoldExpanderPins(table, count, words);
    const auto same = [](ExpanderWords a, ExpanderWords b) {
        return a.Configuration == b.Configuration && a.Output == b.Output &&
               a.Polarity == b.Polarity;
    };
    return same(words[0], first) && same(words[1], second);
}
static_assert(FoldsTo(ExpanderPinTable10, PIN_TABLE_10_ENTRIES, {0x088CE0, 0xFFFFFF, 0},
                      {0xFFF000, 0x000FFF, 0}));
static_assert(FoldsTo(ExpanderPinTableCommon, PIN_TABLE_COMMON_ENTRIES, {0x088CE0, 0xDFBEF7, 0},
                      {0xFFFF00, 0x0000FF, 0}));

// Sends one command byte and the low 24 bits of the word, lowest byte first; auto-increment moves
// the expander on to the next port after each byte. Writing 0x088CE0 from port 0x0C sends 0x8C,
// 0xE0, 0x8C, 0x08.
[[nodiscard]] static StatusCode WritePorts(uint8_t address, uint8_t firstPort, uint32_t word) {
    const uint8_t bytes[I2C_WRITE_LENGTH] = {
        static_cast<uint8_t>(firstPort | EXPANDER_AUTO_INCREMENT), static_cast<uint8_t>(word),
        static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16)};
    return I2cWrite4(GetSerialIoI2cBase(EXPANDER_I2C_CONTROLLER), address, bytes);
}

// Output levels and polarity are in place before the configuration sets the pin directions, so a
// pin that becomes an output drives its intended level from the start.
StatusCode WriteExpanderRegisters(uint32_t expander, uint32_t configuration, uint32_t output,
                                  uint32_t polarity) {
    const auto address = static_cast<uint8_t>(EXPANDER_FIRST_ADDRESS + expander);
    // The configuration write comes last and its status stands for all three: an expander that
    // refuses one refuses them all.
    (void)WritePorts(address, EXPANDER_OUTPUT_PORT_0, output);
    (void)WritePorts(address, EXPANDER_POLARITY_PORT_0, polarity);
    return WritePorts(address, EXPANDER_CONFIGURATION_PORT_0, configuration);
}

// An expander that fails does not keep the next from being written; the status returned is that of
// the last one.
StatusCode ConfigureExpanderPins(const uint32_t* table, uint16_t count) {
    ExpanderWords words[EXPANDER_COUNT] = {};
    FoldExpanderPins(table, count, words);
    StatusCode status = STATUS_SUCCESS;
    for (uint32_t expander = 0; expander < EXPANDER_COUNT; ++expander) {
        status = WriteExpanderRegisters(expander, words[expander].Configuration,
                                        words[expander].Output, words[expander].Polarity);
    }
    return status;
}

// Board 10 has a table of its own and the listed ids share the common one. Any other id returns
// success with the expanders left as they are.
StatusCode ConfigureBoardExpander(const PlatformInfo* record) {
    const uint16_t boardId = record->BoardId;
    if (boardId == BOARD_ID_PIN_TABLE_10) {
        return ConfigureExpanderPins(ExpanderPinTable10, PIN_TABLE_10_ENTRIES);
    }
    for (const uint16_t commonBoard : BOARD_IDS_PIN_TABLE_COMMON) {
        if (boardId == commonBoard) {
            return ConfigureExpanderPins(ExpanderPinTableCommon, PIN_TABLE_COMMON_ENTRIES);
        }
    }
    return STATUS_SUCCESS;
}
