/*
 * Builds the 256-byte contents of a FRU EEPROM, either from two names or from given bytes.
 * BuildFruImage assembles the board area in a vector first, because its length is known only once
 * the fields and padding are in; the length byte goes in before the checksum that covers it.
 * Header and area are then copied over an erased image. RawFruImage copies its input as it is and
 * adds neither header nor checksum.
 */
#include "devices/FruImage.h"

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace vboard {

namespace {

constexpr uint8_t FRU_FORMAT_VERSION = 0x01;
constexpr uint8_t FRU_AREA_UNIT = 8;
constexpr uint8_t FRU_BOARD_AREA_OFFSET_UNITS = 1; // right behind the common header
constexpr uint8_t FRU_LANGUAGE_ENGLISH = 0x00;
constexpr uint8_t FRU_TYPE_ASCII = 0xC0; // type bits 7:6 = 11b: 8-bit ASCII + Latin 1
constexpr uint8_t FRU_END_OF_FIELDS = 0xC1;
constexpr uint8_t ERASED = 0xFF;

// The byte that makes `bytes` sum to 0 modulo 256.
uint8_t ZeroChecksum(std::span<const uint8_t> bytes) {
    // Unsigned negation wraps and the cast keeps the low byte: a sum of 0x1F3 gives 0x0D, and 0xF3
    // + 0x0D is 0x100.
    return static_cast<uint8_t>(-std::accumulate(bytes.begin(), bytes.end(), 0u));
}

void AppendField(std::vector<uint8_t>& area, std::string_view what, std::string_view text) {
    // A length of 64 would set bit 6, which belongs to the type code.
    if (text.size() > FRU_FIELD_MAX_LENGTH) {
        throw std::invalid_argument("FRU " + std::string(what) + " of " +
                                    std::to_string(text.size()) + " bytes; at most " +
                                    std::to_string(FRU_FIELD_MAX_LENGTH) + " fit");
    }
    area.push_back(static_cast<uint8_t>(FRU_TYPE_ASCII | text.size()));
    area.insert(area.end(), text.begin(), text.end());
}

} // namespace

FruImage BuildFruImage(std::string_view manufacturer, std::string_view product) {
    // Version, length (filled below), language, manufacturing date (0: unspecified).
    std::vector<uint8_t> board = {FRU_FORMAT_VERSION, 0, FRU_LANGUAGE_ENGLISH, 0, 0, 0};
    AppendField(board, "manufacturer", manufacturer);
    AppendField(board, "product name", product);
    AppendField(board, "serial number", "");
    AppendField(board, "part number", "");
    AppendField(board, "FRU file id", "");
    board.push_back(FRU_END_OF_FIELDS);
    // The added 1 reserves the checksum byte before rounding up: names of 4 and 6 characters make
    // 22 bytes, 23 with the checksum, so 24 and a length of 3 units.
    board.resize((board.size() + 1 + FRU_AREA_UNIT - 1) / FRU_AREA_UNIT * FRU_AREA_UNIT, 0);
    board[1] = static_cast<uint8_t>(board.size() / FRU_AREA_UNIT);
    board.back() = ZeroChecksum(std::span(board).first(board.size() - 1));

    FruImage image;
    image.fill(ERASED);
    const std::array<uint8_t, 7> header = {
        FRU_FORMAT_VERSION, 0, 0, FRU_BOARD_AREA_OFFSET_UNITS, 0, 0, 0};
    std::copy(header.begin(), header.end(), image.begin());
    image[7] = ZeroChecksum(header);
    // Two names of 63 bytes give an area of 144 bytes, which ends at offset 152, so the copy
    // always fits.
    std::copy(board.begin(), board.end(), image.begin() + FRU_BOARD_AREA_OFFSET_UNITS * 8);
    return image;
}

FruImage RawFruImage(std::span<const uint8_t> bytes) {
    if (bytes.size() > FRU_EEPROM_SIZE) {
        throw std::invalid_argument("FRU EEPROM image of " + std::to_string(bytes.size()) +
                                    " bytes; the EEPROM holds 256");
    }
    FruImage image;
    image.fill(ERASED);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

} // namespace vboard
