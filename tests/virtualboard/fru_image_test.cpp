// The FRU EEPROM image the board builds from a scenario: IPMI common header and board info area
// with correct checksums, the field layout board identification walks, and raw images.
#include "devices/FruImage.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace vboard {
namespace {

// Adds up in unsigned int and keeps the low byte, so the result is the sum modulo 256. A block
// with a correct zero checksum gives 0.
uint8_t Sum(const FruImage& image, size_t from, size_t count) {
    return static_cast<uint8_t>(
        std::accumulate(image.begin() + from, image.begin() + from + count, 0u));
}

// The pairs cover the default names, two empty fields, and both fields at 63 characters, the most
// that six length bits can hold.
TEST(FruImage, HeaderAndBoardAreaCarryZeroChecksums) {
    for (const auto& [manufacturer, product] : std::vector<std::pair<std::string, std::string>>{
             {"Vexel", "mini Pellun ULT"},
             {"", ""},
             {std::string(63, 'm'), std::string(63, 'p')},
             {"Vexel Technologies A", "OsterValley"}}) {
        SCOPED_TRACE(manufacturer + "/" + product);
        const FruImage image = BuildFruImage(manufacturer, product);
        EXPECT_EQ(image[0], 0x01) << "format version";
        EXPECT_EQ(Sum(image, 0, 8), 0) << "common header checksum";
        // The header gives offsets in units of 8 bytes, so 1 puts the board area at byte 8.
        ASSERT_EQ(image[3], 1) << "board area right behind the header";
        EXPECT_EQ(image[8], 0x01);
        // The area length is stored in units of 8 bytes as well.
        const size_t areaLength = size_t{image[9]} * 8;
        ASSERT_GT(areaLength, 0u);
        EXPECT_EQ(Sum(image, 8, areaLength), 0) << "board area checksum";
        // The manufacturer's type and length byte follows the version, length, language and three
        // date bytes. Its top two bits mark plain text and the low six hold the length.
        EXPECT_EQ(image[8 + 6], 0xC0 | manufacturer.size());
        // Index of the product's length byte: 8 for the header, 7 up to and including the
        // manufacturer's length byte, then its characters. Vexel gives 8 + 7 + 5 = 20.
        const size_t name = 8 + 7 + manufacturer.size();
        EXPECT_EQ(image[name], 0xC0 | product.size());
        EXPECT_EQ(std::string(image.begin() + name + 1, image.begin() + name + 1 + product.size()),
                  product);
        // Serial number, part number, FRU file id empty, then the end marker.
        const size_t rest = name + 1 + product.size();
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + rest, image.begin() + rest + 4),
                  (std::vector<uint8_t>{0xC0, 0xC0, 0xC0, 0xC1}));
        EXPECT_EQ(image[8 + areaLength], 0xFF) << "erased behind the area";
    }
}

TEST(FruImage, DefaultBoardLaysTheNameOutWhereIdentificationLooks) {
    const FruImage image = BuildFruImage("Vexel", "mini Pellun ULT");
    // Five letters give 0xC0 | 5 = 0xC5 at byte 14 and fill bytes 15 to 19. The next length byte
    // therefore sits at 20, where 15 characters give 0xCF, and the name runs from 21 to 35.
    EXPECT_EQ(image[14], 0xC5);
    EXPECT_EQ(image[20], 0xCF);
    EXPECT_EQ(std::string(image.begin() + 21, image.begin() + 36), "mini Pellun ULT");
}

// A length of 64 would spill into the type bits: 0xC0 | 64 is again 0xC0, which reads as an empty
// field.
TEST(FruImage, FieldsLongerThanTheLengthBitsAreRefused) {
    EXPECT_THROW(BuildFruImage(std::string(64, 'm'), "x"), std::invalid_argument);
    EXPECT_THROW(BuildFruImage("x", std::string(64, 'p')), std::invalid_argument);
}

TEST(FruImage, RawImagesAreTakenAsGivenAndErasedBehind) {
    const FruImage image = RawFruImage(std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(image[0], 0x01);
    EXPECT_EQ(image[3], 0x00);
    EXPECT_EQ(image[4], 0xFF);
    EXPECT_EQ(image[255], 0xFF);
    // 256 bytes fill the image exactly; one more is refused, not cut off.
    EXPECT_NO_THROW(RawFruImage(std::vector<uint8_t>(256, 0)));
    EXPECT_THROW(RawFruImage(std::vector<uint8_t>(257, 0)), std::invalid_argument);
}

} // namespace
} // namespace vboard
