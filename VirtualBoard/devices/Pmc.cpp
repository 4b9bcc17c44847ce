/*
 * Keeps the ACPI and PWRM decode windows in step with their base and enable bits in configuration
 * space. Software writes reach the two Place functions through write hooks, while the power-on
 * setters change the registers with Set and then call the same functions themselves.
 */
#include "devices/Pmc.h"

namespace vboard {

Pmc::Pmc(uint16_t deviceId, uint8_t revisionId, AcpiIo& acpi)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_OTHER_MEMORY),
      acpiWindow_(acpi, ACPI_IO_SIZE) {
    Define(PMC_ACPI_BASE, 32, PMC_ACPI_BASE_POWER_ON, PMC_ACPI_BASE_ADDRESS);
    Define(PMC_ACPI_CONTROL, 16, PMC_ACPI_ENABLE, PMC_ACPI_ENABLE | PMC_PWRM_ENABLE);
    Define(PMC_PWRM_BASE, 32, 0, PMC_PWRM_BASE_ADDRESS);
    // Power-failure and RTC-power flags (bits 1 and 2) and the byte above them; software reads
    // them and writes them back as it likes.
    Define(PMC_GEN_PMCON_B, 16, 0, 0xFFFF);
    OnWrite(PMC_ACPI_BASE, 2, [this] { PlaceAcpiBlock(); });
    // Register 0x44 is hooked byte by byte: bit 7 (ACPI) lies in its first byte and bit 8 (PWRM)
    // in its second.
    OnWrite(PMC_ACPI_CONTROL, 1, [this] { PlaceAcpiBlock(); });
    OnWrite(PMC_ACPI_CONTROL + 1, 1, [this] { PlacePwrmBlock(); });
    OnWrite(PMC_PWRM_BASE, 4, [this] { PlacePwrmBlock(); });
    // Makes the block decode at its power-on base before software has written anything. PWRM
    // starts disabled, so it needs no such call.
    PlaceAcpiBlock();
}

void Pmc::PlacePwrmBlock() {
    const bool enabled = (Get(PMC_ACPI_CONTROL, 16) & PMC_PWRM_ENABLE) != 0;
    const auto base = static_cast<uint32_t>(Get(PMC_PWRM_BASE, 32) & PMC_PWRM_BASE_ADDRESS);
    pwrmWindow_.Place(enabled ? std::optional<uint32_t>(base) : std::nullopt);
}

void Pmc::SetAcpiBaseAtPowerOn(uint16_t base) {
    // Keeps the bits outside the address field: a base of 0x0400 over 0x1801 stores 0x0401.
    Set(PMC_ACPI_BASE, 16,
        (Get(PMC_ACPI_BASE, 16) & ~uint64_t{PMC_ACPI_BASE_ADDRESS}) |
            (base & PMC_ACPI_BASE_ADDRESS));
    Set(PMC_ACPI_CONTROL, 8, Get(PMC_ACPI_CONTROL, 8) | PMC_ACPI_ENABLE);
    PlaceAcpiBlock();
}

void Pmc::SetPwrmBaseAtPowerOn(uint32_t base) {
    Set(PMC_PWRM_BASE, 32, base & PMC_PWRM_BASE_ADDRESS);
    // Needs 16 bits, as the PWRM enable lies above the low byte.
    Set(PMC_ACPI_CONTROL, 16, Get(PMC_ACPI_CONTROL, 16) | PMC_PWRM_ENABLE);
    PlacePwrmBlock();
}

void Pmc::Attach(Bus& bus, bool configSpace) {
    if (configSpace) {
        bus.MapPciFunction(PMC_DEVICE, PMC_FUNCTION, *this);
    }
    acpiWindow_.Attach(bus);
    pwrmWindow_.Attach(bus);
}

void Pmc::PlaceAcpiBlock() {
    const bool enabled = (Get(PMC_ACPI_CONTROL, 8) & PMC_ACPI_ENABLE) != 0;
    const auto base = static_cast<uint16_t>(Get(PMC_ACPI_BASE, 16) & PMC_ACPI_BASE_ADDRESS);
    acpiWindow_.Place(enabled ? std::optional<uint16_t>(base) : std::nullopt);
}

} // namespace vboard
