#include "core/EntryPoint.h"

#include "core/BitField.h"
#include "core/HwAccess.h"
#include "core/MainSequence.h"
#include "core/PciHeader.h"
#include "core/PeiServicesHelpers.h"
#include "pch/MeDevices.h"
#include "pch/PchInit.h"
#include "pi/Guids.h"
#include "postmem/PermanentMemory.h"

struct HeciBar {
    uint32_t Function;
    uint32_t Base;
};

// Memory windows of the three HECI functions, placed before anything else talks to the ME. Bit 0
// of each is what the BAR's read-only low bits ignore.
constexpr HeciBar HECI_BARS[] = {
    {0, 0xFED1A001},
    {1, 0xFED1B001},
    {4, 0xFED1C001},
};

// 8254 counter 1 (the legacy refresh counter): low byte only, mode 2, binary; reload 0x12. The
// control word: the counter in bits 7:6, the access in bits 5:4 (1: low byte only), the mode in
// bits 3:1, BCD in bit 0.
constexpr uint16_t PIT_CONTROL_PORT = 0x43;
constexpr uint16_t PIT_COUNTER1_PORT = 0x41;
constexpr BitField PIT_CONTROL_COUNTER{7, 6};
constexpr BitField PIT_CONTROL_ACCESS{5, 4};
constexpr BitField PIT_CONTROL_MODE{3, 1};
constexpr uint8_t PIT_COUNTER1_LSB_MODE2_BINARY = static_cast<uint8_t>(
    PIT_CONTROL_COUNTER.Value(1) | PIT_CONTROL_ACCESS.Value(1) | PIT_CONTROL_MODE.Value(2));
static_assert(PIT_COUNTER1_LSB_MODE2_BINARY == 0x54);
constexpr uint8_t PIT_COUNTER1_RELOAD = 0x12;

constexpr NotifyDescriptor VariableReadyNotifyList = {
    PPI_DESCRIPTOR_NOTIFY_CALLBACK | PPI_DESCRIPTOR_TERMINATE_LIST, &READ_ONLY_VARIABLE2_PPI_GUID,
    ReadOnlyVariableReadyCallback};

constexpr NotifyDescriptor MemoryDiscoveredNotifyList = {
    PPI_DESCRIPTOR_NOTIFY_CALLBACK | PPI_DESCRIPTOR_TERMINATE_LIST,
    &PERMANENT_MEMORY_INSTALLED_PPI_GUID, MemoryDiscoveredCallback};

extern "C" StatusCode BoardInitPeiEntryPoint(const void*, PeiServices*) {
    for (const HeciBar& heci : HECI_BARS) {
        const uint32_t config = PciExpressAddress(ME_DEVICE, heci.Function);
        MmioWrite32(config + PCI_REG_BAR0, heci.Base);
        MmioWrite32(config + PCI_REG_COMMAND, uint32_t{PCI_COMMAND_MEMORY_AND_BUS_MASTER});
    }

    PchEntryInit();

    IoWrite8(PIT_CONTROL_PORT, PIT_COUNTER1_LSB_MODE2_BINARY);
    IoWrite8(PIT_COUNTER1_PORT, PIT_COUNTER1_RELOAD);

    PeiServices* services = GetPeiServices();
    (*services)->NotifyPpi(services, &VariableReadyNotifyList);
    return (*services)->NotifyPpi(services, &MemoryDiscoveredNotifyList);
}
