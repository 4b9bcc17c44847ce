// The RTC's time and the CMOS bytes, as the memory-initialisation code reads them.
#include "core/Cmos.h"
#include "core/HwAccess.h"
#include "memory/MemoryInitServices.h"

namespace {

constexpr uint8_t RTC_SECONDS = 0x00;
constexpr uint8_t RTC_MINUTES = 0x02;
constexpr uint8_t RTC_HOURS = 0x04;
constexpr uint8_t RTC_DAY_OF_MONTH = 0x07;
constexpr uint8_t RTC_MONTH = 0x08;
constexpr uint8_t RTC_YEAR = 0x09;
constexpr uint8_t RTC_REGISTER_A = 0x0A;
constexpr uint8_t RTC_REGISTER_B = 0x0B;
constexpr uint8_t RTC_REGISTER_C = 0x0C;
constexpr uint8_t RTC_REGISTER_D = 0x0D;
constexpr uint8_t RTC_UPDATE_IN_PROGRESS = 1u << 7; // register A

// Register B: updates halted (bit 7) while the divider is set, then 24-hour BCD (bit 1) alone.
constexpr uint8_t RTC_B_HALT_24_HOUR = 0x82;
constexpr uint8_t RTC_B_24_HOUR = 0x02;
// Register A: the 32.768 kHz time base, 1024 Hz periodic rate.
constexpr uint8_t RTC_A_DIVIDER = 0x26;
constexpr uint16_t RTC_CENTURY_BASE = 2000;

uint8_t FromBcd(uint8_t value) {
    return static_cast<uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

// A clock whose update never ends is set running again from its divider.
void ReinitialiseClock() {
    CmosWriteByte(RTC_REGISTER_B, RTC_B_HALT_24_HOUR);
    CmosWriteByte(RTC_REGISTER_A, RTC_A_DIVIDER);
    (void)CmosReadByte(RTC_REGISTER_C); // reading clears the flags; their values are of no use
    (void)CmosReadByte(RTC_REGISTER_D);
    CmosWriteByte(RTC_REGISTER_B, RTC_B_24_HOUR);
}

} // namespace

BOUNDED_WAIT_FUNCTION uint16_t GetRtcTime(uint8_t* seconds, uint8_t* minutes, uint8_t* hours,
                                          uint8_t* day, uint8_t* month, uint16_t* year) {
    const bool updateEnded = PollUntil(RTC_UPDATE_WAIT, []() WAIT_ATTEMPT {
        return (CmosReadByte(RTC_REGISTER_A) & RTC_UPDATE_IN_PROGRESS) == 0;
    });
    if (!updateEnded) {
        ReinitialiseClock();
    }
    *seconds = CmosReadByte(RTC_SECONDS);
    *minutes = CmosReadByte(RTC_MINUTES);
    *hours = CmosReadByte(RTC_HOURS);
    *day = CmosReadByte(RTC_DAY_OF_MONTH);
    *month = CmosReadByte(RTC_MONTH);
    const uint8_t yearBcd = CmosReadByte(RTC_YEAR);
    *seconds = FromBcd(*seconds);
    *minutes = FromBcd(*minutes);
    *hours = FromBcd(*hours);
    *day = FromBcd(*day);
    *month = FromBcd(*month);
    *year = static_cast<uint16_t>(RTC_CENTURY_BASE + FromBcd(yearBcd));
    return *year;
}

uint8_t CmosRead(uint32_t index) {
    const auto byte = static_cast<uint8_t>(index);
    if (byte < 0x80) {
        return CmosReadByteThrough(CMOS_ALIAS_INDEX_PORT, CMOS_ALIAS_DATA_PORT, byte);
    }
    return CmosReadByteThrough(CMOS_UPPER_INDEX_PORT, CMOS_UPPER_DATA_PORT, byte & 0x7F);
}
