// A 256-byte serial EEPROM on the SMBus with one offset byte (the FRU EEPROM): the first byte of
// a write sets the address counter; reads return the byte at the counter and advance it,
// wrapping from 255 to 0. The part is write-protected on these boards: further written bytes are
// acknowledged and dropped.
#pragma once

#include "devices/FruImage.h"
#include "devices/SmbusBus.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t FRU_EEPROM_ADDRESS = 0x57;

class SmbusEeprom : public SmbusDevice {
public:
    explicit SmbusEeprom(const FruImage& contents) : contents_(contents) {}

    void Start(bool read) override { offsetNext_ = !read; }
    bool Receive(uint8_t byte) override;
    uint8_t Send() override { return contents_[counter_++]; }
    void Stop() override { offsetNext_ = false; }

    const FruImage& Contents() const { return contents_; }
    // Writes the part anew, as a programmer on the board's header would with the board off.
    void Program(const FruImage& contents) { contents_ = contents; }

private:
    FruImage contents_;
    uint8_t counter_ = 0; // wraps at 256 like the part's address counter
    bool offsetNext_ = false;
};

} // namespace vboard
