#include "devices/RtcCmos.h"

namespace vboard {

namespace {

// Offsets within the eight ports.
constexpr uint16_t STANDARD_INDEX = 0;
constexpr uint16_t STANDARD_DATA = 1;
constexpr uint16_t UPPER_INDEX = 2;
constexpr uint16_t ALIAS_STANDARD_INDEX = 4;
constexpr uint16_t ALIAS_UPPER_INDEX = 6;
constexpr uint16_t ALIAS_DISTANCE = 4;

// Registers C and D are read-only: C's flags never rise (no alarm or update interrupt is
// modelled), D reports the RAM's battery as good.
bool ReadOnlyClockRegister(uint8_t address) {
    return address == RTC_REGISTER_C || address == RTC_REGISTER_D;
}

constexpr std::array<uint8_t, 10> CLOCK_POWER_ON = {
    0x00, 0x00, // seconds, seconds alarm
    0x00, 0x00, // minutes, minutes alarm
    0x00, 0x00, // hours, hours alarm
    0x05,       // day of the week (Thursday)
    0x01, 0x01, // day of the month, month
    0x26,       // year
};

} // namespace

RtcCmos::RtcCmos() {
    for (std::size_t i = 0; i < CLOCK_POWER_ON.size(); ++i) {
        ram_[i] = CLOCK_POWER_ON[i];
    }
    ram_[RTC_REGISTER_A] = RTC_REGISTER_A_POWER_ON;
    ram_[RTC_REGISTER_B] = RTC_REGISTER_B_POWER_ON;
    ram_[RTC_REGISTER_D] = RTC_REGISTER_D_VALID_RAM;
}

uint8_t& RtcCmos::Selected(uint16_t offset) {
    const uint16_t pair = offset % ALIAS_DISTANCE;
    return pair == STANDARD_DATA ? ram_[standardIndex_] : ram_[CMOS_BANK_SIZE + upperIndex_];
}

void RtcCmos::SetTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes,
                      uint8_t seconds) {
    const auto bcd = [](unsigned value) {
        return static_cast<uint8_t>(value / 10 << 4 | value % 10);
    };
    ram_[0x00] = bcd(seconds);
    ram_[0x02] = bcd(minutes);
    ram_[0x04] = bcd(hours);
    ram_[0x07] = bcd(day);
    ram_[0x08] = bcd(month);
    ram_[0x09] = bcd(year % 100u);
}

uint32_t RtcCmos::IoRead(uint16_t offset, unsigned /*width*/) {
    if (offset % ALIAS_DISTANCE == STANDARD_DATA && standardIndex_ == RTC_REGISTER_A) {
        return ram_[RTC_REGISTER_A] | (updateStuck_ ? RTC_UPDATE_IN_PROGRESS : 0);
    }
    switch (offset) {
    case STANDARD_INDEX:
    case ALIAS_STANDARD_INDEX:
        return standardIndex_;
    case UPPER_INDEX:
    case ALIAS_UPPER_INDEX:
        return upperIndex_;
    default:
        return Selected(offset);
    }
}

void RtcCmos::IoWrite(uint16_t offset, unsigned /*width*/, uint32_t value) {
    const auto byte = static_cast<uint8_t>(value);
    switch (offset) {
    case STANDARD_INDEX:
        nmiDisabled_ = (byte & RTC_NMI_DISABLE) != 0;
        standardIndex_ = byte & RTC_INDEX_MASK;
        return;
    case ALIAS_STANDARD_INDEX:
        standardIndex_ = byte & RTC_INDEX_MASK;
        return;
    case UPPER_INDEX:
    case ALIAS_UPPER_INDEX:
        upperIndex_ = byte & RTC_INDEX_MASK;
        return;
    default:
        if (offset % ALIAS_DISTANCE == STANDARD_DATA && ReadOnlyClockRegister(standardIndex_)) {
            return;
        }
        Selected(offset) = byte;
    }
}

} // namespace vboard
