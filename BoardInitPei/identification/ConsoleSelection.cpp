#include "identification/ConsoleSelection.h"

#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "core/PciHeader.h"
#include "core/PeiServicesHelpers.h"
#include "identification/ConsoleInfo.h"
#include "pch/LpcDecode.h"
#include "pi/Guids.h"

constexpr uint16_t SUPER_IO_INDEX = 0x2E;
constexpr uint16_t SUPER_IO_DATA = 0x2F;
struct SuperIoSetting {
    uint8_t Index;
    uint8_t Value;
};
// Logical device 7 first, then its two console registers. The part powers on in configuration
// mode, so no entry or exit key is sent.
constexpr SuperIoSetting SUPER_IO_CONSOLE_SETTINGS[] = {{0x07, 0x07}, {0xF0, 0x51}, {0xF1, 0x03}};

constexpr uint16_t BOARD_CONSOLE_CONTROL = 0xA22;
constexpr uint16_t BOARD_CONSOLE_CONFIG = 0xA2E;
constexpr uint8_t BOARD_CONSOLE_CONTROL_ENABLE = 0x04;
constexpr uint8_t BOARD_CONSOLE_CONFIG_SUPER_IO = 0xFF;

// LPC 0x80 read as 32 bits: the I/O decode ranges below, the I/O enables in bits 31:16.
constexpr uint32_t LPC_IO_DECODE_MICROCONTROLLER = uint32_t{LPC_IO_ENABLE_MICROCONTROLLER} << 16;

constexpr uint32_t HOST_BRIDGE_REG_GRAPHICS_CONTROL = 0x50;

static void WireConsole(ConsoleWiring wiring) {
    if (wiring == ConsoleWiring::SuperIo) {
        for (const SuperIoSetting& setting : SUPER_IO_CONSOLE_SETTINGS) {
            IoWrite8(SUPER_IO_INDEX, setting.Index);
            IoWrite8(SUPER_IO_DATA, setting.Value);
        }
        IoWrite8(BOARD_CONSOLE_CONFIG, BOARD_CONSOLE_CONFIG_SUPER_IO);
    }
    if (wiring != ConsoleWiring::None) {
        IoOr8(BOARD_CONSOLE_CONTROL, BOARD_CONSOLE_CONTROL_ENABLE);
    }
}

StatusCode ConfigureConsole(PlatformInfo* record) {
    const uint8_t strap = ReadBoardStrap();
    // A console record another module published first stays as it is; the hardware, the PCD and
    // the platform record are set up all the same.
    const bool published = GetFirstGuidHob(&CONSOLE_INFO_HOB_GUID) != nullptr;
    ConsoleInfo console;
    MemZero(&console, sizeof(console));

    // The microcontroller decode opens for the console set-up only; its DMI mirror is left alone.
    const uint32_t lpcDecode = PciExpressAddress(PCH_DEVICE, PCH_LPC_FUNCTION) + LPC_REG_IO_DECODE;
    const uint32_t savedDecode = MmioRead32(lpcDecode);
    MmioWrite32(lpcDecode, savedDecode | LPC_IO_DECODE_MICROCONTROLLER);
    // The two host bridge reads are kept for their bus cycles; nothing uses their values.
    const uint32_t hostBridge = PciExpressAddress(0, 0);
    MmioRead16(hostBridge + HOST_BRIDGE_REG_GRAPHICS_CONTROL);
    MmioRead16(hostBridge + PCI_REG_DEVICE_ID);

    record->Revision = PLATFORM_INFO_REVISION;
    record->BoardType = 0;
    record->PlatformFlavor = 1;
    record->BoardIdPending = 0;
    record->Reserved7 = 1;

    console.ConsoleTypeGuid = CONSOLE_TYPE_GUID;
    console.ConsoleParameter28 = CONSOLE_PARAMETERS_28_32;
    console.ConsoleParameter32 = CONSOLE_PARAMETERS_28_32;
    const ConsoleCase& selected = FindConsoleCase(strap);
    console.ConsoleKind = selected.Kind;
    console.ConsolePortValue = selected.PortValue;
    WireConsole(selected.Wiring);

    if (const PcdPpi* pcd = GetPcdPpi(); pcd != nullptr) {
        pcd->Set16(CONSOLE_PCD_TOKEN, console.ConsolePortValue);
    }
    console.ConsoleParameter22 = CONSOLE_PARAMETER_22;
    console.ConsolePresent = 1;
    if (!published) {
        BuildGuidDataHob(&CONSOLE_INFO_HOB_GUID, &console, sizeof(console));
    }

    MmioWrite32(lpcDecode, savedDecode);
    return STATUS_SUCCESS;
}
