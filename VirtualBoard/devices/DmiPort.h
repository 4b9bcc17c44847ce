// The DMI block's sideband registers (port 0xEF) that the module uses: the secured-register lock
// and the copies of the LPC decodes and fixed resources that must match the LPC side.
//
// - 0x2234 bit 31: the lock. A boot block sets it (scenario); once set, every copy below ignores
//   writes until the next power-on. The copies of the fixed resources then hold what that stage
//   wrote before locking (devices/EarlierStageBases.h).
// - 0x2730 + 4n: LPC generic I/O range n (n = 0..3), the LPC register's layout.
// - 0x2744: BIOS decode enable (16-bit).
// - 0x274C bit 10: the boot BIOS strap, set when the BIOS is fetched over LPC instead of SPI;
//   read-only.
// - 0x2770, 0x2774, 0x2778: LPC I/O decode ranges, LPC I/O enables, TCO base (16-bit).
// - 0x27AC..0x27B8: PWRM base and destination, ACPI base and destination (32-bit).
#pragma once

#include "bus/Bus.h"
#include "devices/Lpc.h"
#include "devices/RegisterBlock.h"

#include <array>
#include <cstdint>

namespace vboard {

inline constexpr uint8_t SIDEBAND_DMI = 0xEF;

inline constexpr uint32_t DMI_LOCK = 0x2234;
inline constexpr uint32_t DMI_SECURED_REGISTER_LOCK = 1u << 31;
inline constexpr uint32_t DMI_LPC_GENERIC_RANGE0 = 0x2730;
inline constexpr uint32_t DMI_BIOS_DECODE = 0x2744;
inline constexpr uint32_t DMI_GENERAL_CONTROL = 0x274C;
inline constexpr uint32_t DMI_BIOS_ON_LPC = 1u << 10;
inline constexpr uint32_t DMI_LPC_IO_DECODE = 0x2770;
inline constexpr uint32_t DMI_LPC_IO_ENABLES = 0x2774;
inline constexpr uint32_t DMI_TCO_BASE = 0x2778;
inline constexpr uint16_t DMI_TCO_BASE_ENABLE = 1u << 1;
inline constexpr uint32_t DMI_PWRM_BASE = 0x27AC;
inline constexpr uint32_t DMI_PWRM_DESTINATION = 0x27B0;
inline constexpr uint32_t DMI_ACPI_BASE = 0x27B4;
inline constexpr uint32_t DMI_ACPI_DESTINATION = 0x27B8;

class DmiPort : public RegisterBlock {
public:
    explicit DmiPort(const std::array<uint32_t, LPC_GENERIC_RANGE_COUNT>& lpcGenericRanges);

    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;

    bool Locked() const { return (Get(DMI_LOCK, 32) & DMI_SECURED_REGISTER_LOCK) != 0; }
    // Power-on state.
    void SetLocked(bool locked);
    void SetBiosOnLpc(bool onLpc);
};

} // namespace vboard
