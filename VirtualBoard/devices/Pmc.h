// The power management controller, bus 0 device 31 function 2: the ACPI I/O base and enable
// (which place the ACPI I/O block), the PWRM base, and the power-failure flags at 0xA4.
//
// The board powers on with the ACPI base already at 0x1800 and decoding: on these boards the
// boot block that runs before PEI places it, and the module's TSC calibration depends on the PM
// timer long before the module could program the base itself.
#pragma once

#include "devices/AcpiIo.h"
#include "devices/DecodeWindow.h"
#include "devices/PciConfigSpace.h"
#include "devices/PwrmRegisters.h"

#include <cstdint>
#include <optional>

namespace vboard {

inline constexpr uint8_t PMC_DEVICE = 31;
inline constexpr uint8_t PMC_FUNCTION = 2;

inline constexpr uint32_t PMC_ACPI_BASE = 0x40;
inline constexpr uint32_t PMC_ACPI_CONTROL = 0x44;
inline constexpr uint32_t PMC_PWRM_BASE = 0x48;
inline constexpr uint32_t PMC_GEN_PMCON_B = 0xA4;

// The ACPI base (bits 15:8, a 256-port block) and the PWRM base (bits 31:16, 64 KiB).
inline constexpr uint16_t PMC_ACPI_BASE_ADDRESS = 0xFF00;
inline constexpr uint32_t PMC_PWRM_BASE_ADDRESS = 0xFFFF0000;
inline constexpr uint16_t PMC_ACPI_BASE_POWER_ON = 0x1801; // bit 0: an I/O-space base
// Register 0x44: bit 7 enables the ACPI I/O decode, bit 8 the PWRM decode.
inline constexpr uint8_t PMC_ACPI_ENABLE = 1u << 7;
inline constexpr uint16_t PMC_PWRM_ENABLE = 1u << 8;
inline constexpr uint8_t PMC_POWER_FAILURE = 1u << 1;
inline constexpr uint8_t PMC_RTC_POWER_LOST = 1u << 2;

class Pmc : public PciConfigSpace {
public:
    Pmc(uint16_t deviceId, uint8_t revisionId, AcpiIo& acpi);

    // Claims the configuration space and the ACPI I/O block where it is programmed. A PMC whose
    // configuration space does not answer (`configSpace` false) still decodes the ACPI block that
    // the boot block placed: the PM timer keeps running for the TSC calibration.
    void Attach(Bus& bus, bool configSpace = true);
    // Where the ACPI I/O block decodes now; empty while it is disabled or collides.
    std::optional<uint16_t> AcpiBase() const { return acpiWindow_.Base(); }
    // The PWRM block, decoded at register 0x48's base while register 0x44 bit 8 is set.
    PwrmRegisters& pwrm() { return pwrm_; }
    std::optional<uint32_t> PwrmBase() const { return pwrmWindow_.Base(); }
    // Power-on state that an earlier boot stage left: a decoding ACPI I/O block or PWRM block at
    // `base` (register 0x40 or 0x48, and its enable in 0x44).
    void SetAcpiBaseAtPowerOn(uint16_t base);
    void SetPwrmBaseAtPowerOn(uint32_t base);

private:
    void PlaceAcpiBlock();
    void PlacePwrmBlock();

    IoDecodeWindow acpiWindow_;
    PwrmRegisters pwrm_;
    MmioDecodeWindow pwrmWindow_{pwrm_, PWRM_SIZE};
};

} // namespace vboard
