#include "pch/MeDevices.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"
#include "core/PciHeader.h"
#include "core/TscTimeBase.h"
#include "pch/PchIdentification.h"

constexpr uint8_t PCR_PORT_PSF1 = 0xBA;
constexpr uint16_t PSF_FUNCTION_DISABLE_REG = 0x1C;
constexpr uint32_t PSF_FUNCTION_DISABLE = 1u << 8;

struct MeFunction {
    uint16_t PsfBaseCompact; // series 2
    uint16_t PsfBaseOther;
    bool Heci;
};

constexpr MeFunction ME_FUNCTIONS[ME_FUNCTION_COUNT] = {
    {0xA00, 0x600, true},  {0x800, 0x400, true}, {0xC00, 0x800, false},
    {0xB00, 0x700, false}, {0x700, 0x300, true},
};

// Non-zero while the engine holds the function awake.
constexpr uint32_t HECI_REG_IDLE_BLOCK = 0xA0;
// Functions 2 and 3 are told they are going away before their PSF bit hides them.
constexpr uint32_t ME_REG_DISABLE_NOTICE = 0x54;
constexpr uint32_t ME_DISABLE_NOTICE = 3;

constexpr uint32_t HECI_IDLE_CONTROL = 0x800;
constexpr uint32_t HECI_IDLE_BUSY = 1u << 0;
constexpr uint32_t HECI_IDLE_REQUEST = 1u << 2;
constexpr uint32_t ME_BUSY_POLL_US = 1000;

static uint32_t MeConfig(uint32_t function) {
    return PciExpressAddress(ME_DEVICE, function);
}

// The function's memory BAR. Only a BAR below 4 GiB other than 0 or all ones can be reached by
// this 32-bit processor; null otherwise.
static uint32_t HeciRegisters(uint32_t config) {
    const uint32_t bar0 = MmioRead32(config + PCI_REG_BAR0);
    const uint32_t base = bar0 & PCI_BAR_MEMORY_BASE_MASK;
    const uint32_t high = PCI_BAR_MEMORY_TYPE.Get(bar0) == PCI_BAR_MEMORY_TYPE_64BIT
                              ? MmioRead32(config + PCI_REG_BAR1)
                              : 0;
    if (high != 0 || base == 0) {
        return 0;
    }
    return base;
}

// About 5 s: ME_BUSY_POLL_LIMIT stalls of 1 ms, each followed by a read. The stall comes before
// each read, so it is part of the attempt.
constexpr WaitBound HECI_BUSY_WAIT{ME_BUSY_POLL_LIMIT, 0};

// Polls the idle register while the engine reports busy, starting from `value`; the value read
// last, busy or not, once the bound runs out.
BOUNDED_WAIT_FUNCTION static uint32_t WaitWhileBusy(uint32_t idleControl, uint32_t value) {
    (void)PollUntil(HECI_BUSY_WAIT, [&]() WAIT_ATTEMPT { // the value returned tells the caller
        if ((value & HECI_IDLE_BUSY) == 0) {
            return true;
        }
        (void)StallMicroseconds(ME_BUSY_POLL_US); // returns its argument
        value = MmioRead32(idleControl);
        return false;
    });
    return value;
}

void HeciSetIdleBit(uint32_t function) {
    const uint32_t config = MeConfig(function);
    if (MmioRead16(config + PCI_REG_DEVICE_ID) == PCI_ID_ABSENT) {
        return;
    }
    if (MmioRead32(config + HECI_REG_IDLE_BLOCK) != 0) {
        return;
    }
    const uint32_t registers = HeciRegisters(config);
    MmioOr8(config + PCI_REG_COMMAND, PCI_COMMAND_MEMORY_AND_BUS_MASTER);
    if (registers != 0) {
        MmioOr32(registers + HECI_IDLE_CONTROL, HECI_IDLE_REQUEST);
    }
    MmioAnd8(config + PCI_REG_COMMAND, static_cast<uint8_t>(~PCI_COMMAND_MEMORY_AND_BUS_MASTER));
}

void HeciClearIdleBit(uint32_t function) {
    const uint32_t config = MeConfig(function);
    if (MmioRead16(config + PCI_REG_DEVICE_ID) == PCI_ID_ABSENT) {
        return;
    }
    const uint32_t registers = HeciRegisters(config);
    if (registers == 0) {
        return;
    }
    const uint8_t command = MmioRead8(config + PCI_REG_COMMAND);
    if ((command & PCI_COMMAND_MEMORY_SPACE) == 0) {
        MmioWrite8(config + PCI_REG_COMMAND,
                   static_cast<uint8_t>(command | PCI_COMMAND_MEMORY_AND_BUS_MASTER));
    }
    const uint32_t idleControl = registers + HECI_IDLE_CONTROL;
    const uint32_t value = MmioRead32(idleControl);
    if ((value & HECI_IDLE_REQUEST) != 0) {
        const uint32_t settled = WaitWhileBusy(idleControl, value);
        MmioWrite32(idleControl, settled & ~HECI_IDLE_REQUEST);
        WaitWhileBusy(idleControl, MmioRead32(idleControl)); // the write is done; only waited out
    }
    MmioWrite8(config + PCI_REG_COMMAND, command);
}

void SetMeDeviceFunction(uint32_t function, uint32_t enable) {
    if (function >= ME_FUNCTION_COUNT) {
        return;
    }
    const MeFunction& me = ME_FUNCTIONS[function];
    const uint16_t psf = static_cast<uint16_t>(
        (GetPchSeries() == PCH_SERIES_COMPACT ? me.PsfBaseCompact : me.PsfBaseOther) +
        PSF_FUNCTION_DISABLE_REG);
    if (enable != 0) {
        (void)PcrAnd32(PCR_PORT_PSF1, psf, ~PSF_FUNCTION_DISABLE); // aligned: never refused
        if (me.Heci) {
            HeciClearIdleBit(function);
        }
        return;
    }
    if (me.Heci) {
        HeciSetIdleBit(function);
    } else {
        MmioWrite32(MeConfig(function) + ME_REG_DISABLE_NOTICE, ME_DISABLE_NOTICE);
    }
    (void)PcrOr32(PCR_PORT_PSF1, psf, PSF_FUNCTION_DISABLE); // aligned: never refused
}
