/*
 * Serves SPD bytes from a counter that each read advances, within the page shared through page_ if
 * the DRAM type has pages.
 */
#include "devices/SpdEeprom.h"

namespace vboard {

namespace {

bool HasPages(const SpdImage& image) {
    const uint8_t type = image[SPD_DRAM_TYPE_OFFSET];
    return type == static_cast<uint8_t>(DramType::Ddr4) ||
           type == static_cast<uint8_t>(DramType::Lpddr4);
}

} // namespace

SpdEeprom::SpdEeprom(const SpdImage& image, SpdPage& page)
    : image_(image), page_(page), paged_(HasPages(image)) {}

bool SpdEeprom::Receive(uint8_t byte) {
    if (offsetNext_) {
        counter_ = byte;
        offsetNext_ = false;
    }
    return true;
}

uint8_t SpdEeprom::Send() {
    return ByteAt(page_.page, counter_++);
}

uint8_t SpdEeprom::ByteAt(uint8_t page, uint8_t offset) const {
    // Page 1, offset 0x80 is image byte 384; in a part without pages it is byte 128.
    return image_[(paged_ ? page * SPD_PAGE_SIZE : 0) + offset];
}

bool SpdPageSelect::Receive(uint8_t byte) {
    static_cast<void>(byte);
    // Shared with the EEPROMs, so one command switches them all.
    page_.page = selects_;
    return true;
}

} // namespace vboard
