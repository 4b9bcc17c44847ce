// The SPD EEPROM of a memory module on the SMBus, at 7-bit address 0x50 + slot by default.
// - A DDR4 (or LPDDR4) image sits in a 512-byte JEDEC EE1004 part: two pages of 256 bytes, the
//   offset byte addressing within the page that the bus's page selection set (SpdPageSelect).
// - Any other image sits in a 256-byte part without pages: bytes 256..511 of the image are not
//   in the part, and page selection passes it by.
// The first byte of a write sets the address counter; reads return the byte at the counter and
// advance it, wrapping within the 256 bytes. The parts are write-protected: further written
// bytes are acknowledged and dropped. Neither part knows packet error checking: a PEC byte asked
// of it is just its next byte.
#pragma once

#include "devices/SmbusBus.h"
#include "devices/SpdImage.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t SPD_EEPROM_FIRST_ADDRESS = 0x50;
// The EE1004 set-page-address commands: 7-bit 0x36 selects page 0, 0x37 page 1 (8-bit 0x6C and
// 0x6E with the write bit).
inline constexpr uint8_t SPD_SET_PAGE_0 = 0x36;
inline constexpr uint8_t SPD_SET_PAGE_1 = 0x37;

// The page every EE1004 on the bus has selected; page 0 at power-on.
struct SpdPage {
    uint8_t page = 0;
};

class SpdEeprom : public SmbusDevice {
public:
    SpdEeprom(const SpdImage& image, SpdPage& page);

    void Start(bool read) override { offsetNext_ = !read; }
    bool Receive(uint8_t byte) override;
    uint8_t Send() override;
    void Stop() override { offsetNext_ = false; }

    // Whether the part is an EE1004 with pages.
    bool Paged() const { return paged_; }
    // What a read at `offset` returns with `page` selected.
    uint8_t ByteAt(uint8_t page, uint8_t offset) const;
    const SpdImage& Image() const { return image_; }

private:
    SpdImage image_;
    SpdPage& page_;
    bool paged_;
    uint8_t counter_ = 0; // wraps at 256 like the part's address counter
    bool offsetNext_ = false;
};

// The EE1004s' answer at a set-page-address command: any bytes acknowledged, the page set.
class SpdPageSelect : public SmbusDevice {
public:
    SpdPageSelect(SpdPage& page, uint8_t selects) : page_(page), selects_(selects) {}

    void Start(bool read) override { static_cast<void>(read); }
    bool Receive(uint8_t byte) override;
    uint8_t Send() override { return 0; }
    void Stop() override {}

private:
    SpdPage& page_;
    uint8_t selects_;
};

} // namespace vboard
