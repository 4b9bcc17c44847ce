// The PCH's security-relevant locks and decodes as the boot left them, with what the platform
// held at power-on where an earlier boot stage may have set them: the tool's lock audit compares
// them with what the module is responsible for. The pads' locks and host-software ownership are
// in GpioObservations.
#pragma once

#include <array>
#include <cstdint>

namespace vboard {

struct LockObservations {
    // DMI secured-register lock (sideband 0xEF 0x2234 bit 31), now and at power-on.
    bool dmiLocked = false;
    bool dmiLockedAtPowerOn = false;
    bool basesUnplacedAtPowerOn = false; // the lock's stage placed no base before it
    bool tcoLockedAtPowerOn = false;     // the TCO base was locked unplaced before the module

    // Device 31 function 4: the TCO base (0x50), its control (0x54), the SMBus host
    // controller's base (0x20), command (0x04) and host configuration (0x40). The controller's
    // three are taken when the module's main sequence ended, before the outside PCH code
    // programmed the controller for the memory code (smbusAtHandOver), when that code ran.
    bool smbusFunctionPresent = true;
    uint16_t tcoBase = 0;    // 0x50 bits 15:5
    uint16_t tcoControl = 0; // bit 0 lock, bit 8 base enable
    uint16_t dmiTcoBase = 0; // its DMI copy 0x2778
    uint32_t smbusBase = 0;
    uint16_t smbusCommand = 0;
    uint8_t smbusHostConfig = 0;
    bool smbusAtHandOver = false;

    // The TCO block: timer halt (0x408 bit 11), whether it runs, and TCO2 status (0x406).
    bool tcoTimerHalted = false;
    bool tcoTimerRunning = false;
    uint16_t tco2Status = 0;

    // BIOS decode enable: where it applies (the SPI function 31.5, or the LPC bridge 31.0 when
    // the BIOS boots over LPC: DMI 0x274C bit 10), that register and its DMI copy 0x2744.
    bool biosOnLpc = false;
    uint16_t biosDecode = 0;
    uint16_t dmiBiosDecode = 0;

    // LPC decodes that open legacy and debug I/O ports: I/O decode ranges (0x80), enables (0x82),
    // the four generic ranges (0x84..0x90) and the DMI copies of all of them.
    uint16_t lpcIoDecode = 0;
    uint16_t lpcIoEnables = 0;
    uint16_t dmiLpcIoDecode = 0;
    uint16_t dmiLpcIoEnables = 0;
    std::array<uint32_t, 4> lpcGenericRanges{};
    std::array<uint32_t, 4> dmiLpcGenericRanges{};

    // The P2SB (31.1) hidden, now and at power-on.
    bool p2sbHidden = false;
    bool p2sbHiddenAtPowerOn = false;
};

} // namespace vboard
