#include "devices/SpdImage.h"

#include <stdexcept>
#include <utility>

namespace vboard {

namespace {

// The CRC of the SPD base configuration (CRC-16, polynomial 0x1021, initial value 0), stored
// little-endian behind the bytes it covers.
void StoreSpdCrc(SpdImage& image, size_t covered, size_t at) {
    uint16_t crc = 0;
    for (size_t i = 0; i < covered; ++i) {
        crc ^= static_cast<uint16_t>(image[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>(crc << 1 ^ 0x1021)
                                      : static_cast<uint16_t>(crc << 1);
        }
    }
    image[at] = static_cast<uint8_t>(crc);
    image[at + 1] = static_cast<uint8_t>(crc >> 8);
}

SpdImage Erased() {
    SpdImage image;
    image.fill(0xFF);
    return image;
}

void Put(SpdImage& image, size_t offset, std::initializer_list<uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
        image[offset++] = byte;
    }
}

// An 8 GiB DDR4-2400 unbuffered module, one rank of x8 8 Gb parts, with an XMP 2.0 header.
SpdImage Ddr4Image() {
    SpdImage image{};
    Put(image, 0,
        {0x23, 0x11, 0x0C, 0x02, 0x85, 0x21, 0x00, 0x08, 0x00, 0x60, 0x00, 0x03, 0x01, 0x0B,
         0x80, 0x00, 0x00, 0x00, 0x08, 0x0C, 0xF4, 0x1B, 0x00, 0x00, 0x6C, 0x6C, 0x6C, 0x11,
         0x08, 0x74, 0x20, 0x08, 0x00, 0x05, 0x70, 0x03, 0x00, 0xA8, 0x1B, 0x28, 0x28});
    StoreSpdCrc(image, 126, 126);
    Put(image, 320, {0x80, 0xCE, 0x01, 0x17, 0x20});                // module maker, date
    Put(image, 329, {'V', 'X', '8', 'G', 'D', '4', '2', '4', 'U'}); // part number
    Put(image, 384, {0x0C, 0x4A, 0x01, 0x20});                      // XMP 2.0, profile 1
    return image;
}

// A 4 GiB DDR3-1600 unbuffered module with an XMP 1.3 header; a 256-byte part.
SpdImage Ddr3Image() {
    SpdImage image = Erased();
    std::fill(image.begin(), image.begin() + SPD_PAGE_SIZE, 0);
    Put(image, 0, {0x92, 0x13, 0x0B, 0x02, 0x04, 0x19, 0x02, 0x01, 0x03, 0x52, 0x01, 0x08,
                   0x0A, 0x00, 0xFE, 0x00, 0x69, 0x78, 0x69, 0x3C, 0x69, 0x11, 0x18, 0x81});
    StoreSpdCrc(image, 117, 126);
    Put(image, 176, {0x0C, 0x4A, 0x01, 0x13}); // XMP 1.3, profile 1
    return image;
}

// An LPDDR3-1866 part soldered down, 256 bytes.
SpdImage Lpddr3Image() {
    SpdImage image = Erased();
    std::fill(image.begin(), image.begin() + SPD_PAGE_SIZE, 0);
    Put(image, 0, {0x91, 0x20, 0x0F, 0x0E, 0x15, 0x19, 0x90, 0x0A, 0x03, 0x11, 0x01, 0x08,
                   0x09, 0x00, 0x50, 0x05, 0x78, 0x78, 0x90, 0x50, 0x90, 0x11, 0x50, 0xE0});
    StoreSpdCrc(image, 117, 126);
    return image;
}

// An LPDDR4-3200 part soldered down, in the 512-byte layout.
SpdImage Lpddr4Image() {
    SpdImage image{};
    Put(image, 0, {0x23, 0x10, 0x10, 0x0E, 0x15, 0x19, 0x95, 0x08, 0x00, 0x40, 0x00, 0x00, 0x02,
                   0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0x92, 0x54, 0x00, 0x00, 0x8C});
    StoreSpdCrc(image, 126, 126);
    return image;
}

} // namespace

std::optional<DramType> DramTypeFromName(std::string_view name) {
    constexpr std::pair<std::string_view, DramType> NAMES[] = {
        {"ddr4", DramType::Ddr4},
        {"ddr3", DramType::Ddr3},
        {"lpddr3", DramType::Lpddr3},
        {"lpddr4", DramType::Lpddr4},
    };
    for (const auto& [typeName, type] : NAMES) {
        if (typeName == name) {
            return type;
        }
    }
    return std::nullopt;
}

SpdImage PlausibleSpdImage(DramType type) {
    switch (type) {
    case DramType::Ddr3:
        return Ddr3Image();
    case DramType::Lpddr3:
        return Lpddr3Image();
    case DramType::Lpddr4:
        return Lpddr4Image();
    case DramType::Ddr4:
        break;
    }
    return Ddr4Image();
}

SpdImage RawSpdImage(std::span<const uint8_t> bytes) {
    if (bytes.size() > SPD_EEPROM_SIZE) {
        throw std::invalid_argument("an SPD image holds at most 512 bytes");
    }
    SpdImage image = Erased();
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

} // namespace vboard
