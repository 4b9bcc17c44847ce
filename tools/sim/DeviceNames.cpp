/*
 * Gives a traced access a readable device name from its kind and address. Port accesses are looked
 * up in a table, memory accesses are tested against address windows, and the other kinds have one
 * fixed name each. An address that nothing claims still gets a name built from the address itself,
 * so the result is not empty.
 */
#include "DeviceNames.h"

#include "TextForms.h"
#include "bus/Bus.h"
#include "devices/AcpiIo.h"
#include "devices/BoardController.h"
#include "devices/EarlierStageBases.h"
#include "devices/NmiStatusControl.h"
#include "devices/Pit8254.h"
#include "devices/PostCodePort.h"
#include "devices/ResetControl.h"
#include "devices/RtcCmos.h"
#include "devices/SuperIo.h"
#include "devices/TcoIo.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

namespace sim {
namespace {

struct PortRange {
    uint16_t first;
    uint16_t count;
    std::string_view name;
};

// The search takes the first row that holds the port, so if two ranges overlap the earlier row
// wins.
constexpr PortRange PORT_RANGES[] = {
    {vboard::POST_CODE_PORT, vboard::POST_CODE_PORT_COUNT, "POST code port"},
    {vboard::SUPER_IO_INDEX_PORT, vboard::SUPER_IO_PORT_COUNT, "Super I/O"},
    {vboard::PIT_FIRST_PORT, vboard::PIT_PORT_COUNT, "PIT"},
    {vboard::NMI_STATUS_CONTROL_PORT, 1, "NMI status and control"},
    {vboard::RTC_FIRST_PORT, vboard::RTC_PORT_COUNT, "RTC and CMOS"},
    {vboard::RESET_CONTROL_PORT, 1, "reset control"},
    {vboard::BOARD_WINDOW_BASE, vboard::BOARD_WINDOW_SIZE, "board controller window"},
    {vboard::BOARD_FIXED_BASE, vboard::BOARD_FIXED_SIZE, "board controller ports"},
    {vboard::EARLIER_STAGE_ACPI_BASE, vboard::ACPI_IO_SIZE, "ACPI I/O"},
    {vboard::EARLIER_STAGE_TCO_BASE, vboard::TCO_IO_SIZE, "TCO"},
};

// The power-management registers behind the PWRM base.
constexpr uint32_t PWRM_SIZE = 0x10000;

std::string MemoryDevice(uint32_t address) {
    // One unsigned comparison tests both ends of the window: an address below the base wraps round
    // to a huge value and fails. The two windows below are tested in the same way.
    if (address - vboard::PCI_EXPRESS_WINDOW_BASE < vboard::PCI_EXPRESS_WINDOW_SIZE) {
        const uint32_t offset = address - vboard::PCI_EXPRESS_WINDOW_BASE;
        // The offset holds the bus from bit 20, the device in bits 15 to 19 and the function in
        // bits 12 to 14. Offset 0xFA000 gives 00:1F.2.
        return fmt::format("PCI {:02X}:{:02X}.{}", offset >> 20, (offset >> 15) & 0x1F,
                           (offset >> 12) & 0x7);
    }
    if (address - vboard::SIDEBAND_WINDOW_BASE < vboard::SIDEBAND_WINDOW_SIZE) {
        return fmt::format("sideband port {:02X}",
                           (address - vboard::SIDEBAND_WINDOW_BASE) / vboard::SIDEBAND_PORT_SIZE);
    }
    if (address - vboard::EARLIER_STAGE_PWRM_BASE < PWRM_SIZE) {
        return "PWRM";
    }
    // Clearing the low 12 bits gives all accesses within one 4 KiB page the same name: 0xFE001234
    // becomes 0xFE001000.
    return "memory " + Hex(address & ~0xFFFu, 8);
}

} // namespace

std::string DeviceName(const vboard::TraceRecord& access) {
    switch (access.kind) {
    case vboard::AccessKind::Io:
        for (const PortRange& range : PORT_RANGES) {
            // This relies on the address being unsigned and at least 32 bits wide, so that a port
            // below the range wraps and fails the test.
            if (access.address - range.first < range.count) {
                return std::string(range.name);
            }
        }
        return "I/O " + Hex(access.address, 4);
    case vboard::AccessKind::Mem:
        return MemoryDevice(access.address);
    case vboard::AccessKind::Msr:
        return "MSR";
    case vboard::AccessKind::Cpuid:
        return "CPUID";
    case vboard::AccessKind::Tsc:
        return "TSC";
    }
    return "unknown";
}

} // namespace sim
