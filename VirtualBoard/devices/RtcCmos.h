// The RTC and its 256 bytes of battery-backed CMOS RAM, in two banks of 128:
// - ports 0x70 (index) / 0x71 (data): the standard bank, indexes 0x00..0x7F; bit 7 of a byte
//   written to 0x70 is the NMI-disable bit, kept apart from the index;
// - ports 0x72 (index) / 0x73 (data): the upper bank, RAM bytes 0x80..0xFF by index bits 6..0;
// - ports 0x74..0x77: the same two pairs again, except that 0x74 leaves the NMI bit alone.
// Every index port reads back its bank's index. Accesses are bytes; a wider one uses its low byte.
// Indexes 0x00..0x0D of the standard bank are the clock's registers. The clock is stopped at its
// power-on time (it does not advance with the virtual clock); register C (flags) reads 0 and
// register D reads "RAM valid". Register A's bit 7 (update in progress) reads 0, or 1 for ever on
// a clock whose update never ends (SetUpdateStuck). Every other byte is RAM and powers on as 0, so
// the checksum at 0x6E/0x6F over 0x40..0x6D holds at power-on.
#pragma once

#include "bus/Device.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vboard {

inline constexpr uint16_t RTC_FIRST_PORT = 0x70;
inline constexpr uint16_t RTC_PORT_COUNT = 8;
inline constexpr uint32_t CMOS_SIZE = 256;
inline constexpr uint8_t CMOS_BANK_SIZE = 0x80;
inline constexpr uint8_t RTC_INDEX_MASK = 0x7F;
inline constexpr uint8_t RTC_NMI_DISABLE = 0x80;

// The clock registers at power-on: 2026-01-01 00:00:00, BCD, 24-hour mode.
inline constexpr uint8_t RTC_REGISTER_A = 0x0A;
inline constexpr uint8_t RTC_REGISTER_B = 0x0B;
inline constexpr uint8_t RTC_REGISTER_C = 0x0C;
inline constexpr uint8_t RTC_REGISTER_D = 0x0D;
inline constexpr uint8_t RTC_REGISTER_A_POWER_ON = 0x26; // 32.768 kHz time base, 1 kHz rate
inline constexpr uint8_t RTC_REGISTER_B_POWER_ON = 0x02; // 24-hour, BCD
inline constexpr uint8_t RTC_REGISTER_D_VALID_RAM = 0x80;
inline constexpr uint8_t RTC_UPDATE_IN_PROGRESS = 0x80; // register A bit 7

class RtcCmos : public IoDevice {
public:
    RtcCmos();

    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    // RAM byte 0x00..0xFF (0x80.. the upper bank), for scenarios and tests.
    uint8_t Byte(uint8_t address) const { return ram_[address]; }
    void SetByte(uint8_t address, uint8_t value) { ram_[address] = value; }
    bool NmiDisabled() const { return nmiDisabled_; }
    // The time the clock stands at, in decimal (2000..2099 for the year); held in BCD.
    void SetTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes,
                 uint8_t seconds);
    void SetUpdateStuck(bool stuck) { updateStuck_ = stuck; }

private:
    uint8_t& Selected(uint16_t offset);

    std::array<uint8_t, CMOS_SIZE> ram_{};
    uint8_t standardIndex_ = 0;
    uint8_t upperIndex_ = 0;
    bool nmiDisabled_ = false;
    bool updateStuck_ = false;
};

} // namespace vboard
