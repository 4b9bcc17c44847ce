/*
 * Sets the LPC I/O, generic range and BIOS decodes together with their DMI copies. A setter with
 * something to change checks the DMI lock first, writes the LPC or SPI register next and the DMI
 * copy last, and returns the outcome of that last write. A refusal by the lock thus leaves both
 * sides untouched. Generic ranges are read into a second form that holds the length in bytes;
 * EnsureLpcGenericIoRange picks a slot from it, and ProgramGenericRange encodes the result for the
 * register.
 */
#include "pch/LpcDecode.h"

#include "core/BitField.h"
#include "core/HwAccess.h"
#include "pch/DmiMirror.h"
#include "pch/PchResources.h"

// LPC generic range register: enable in bit 0, base in bits 15:2, and in bits 23:18 the mask of
// the address bits 7:2 the range ignores, so a range is 4 to 256 bytes long in 4-byte steps.
constexpr BitField GENERIC_RANGE_ENABLE = Bit(0);
constexpr BitField GENERIC_RANGE_BASE{15, 2};
constexpr BitField GENERIC_RANGE_ADDRESS_MASK{23, 18};
constexpr uint32_t GENERIC_RANGE_STEP = 4;

// For base 0x6A0 and 16 bytes the mask is 15 / 4 = 3, which gives 0xC0000 in bits 23:18; the base
// adds 0x6A0 and the enable bit 1, so the result is 0xC06A1.
constexpr uint32_t GenericRange(uint32_t base, uint32_t length) {
    return static_cast<uint32_t>(
        GENERIC_RANGE_ADDRESS_MASK.Value((length - 1) / GENERIC_RANGE_STEP) |
        GENERIC_RANGE_BASE.Value(base / GENERIC_RANGE_STEP) | GENERIC_RANGE_ENABLE.Value(1));
}
static_assert(GenericRange(LPC_BOARD_WINDOW_BASE, LPC_BOARD_WINDOW_LENGTH) == 0x000C06A1);

static uint32_t LpcConfig() {
    return PciExpressAddress(PCH_DEVICE, PCH_LPC_FUNCTION);
}

// Writes `value` to an LPC register and its DMI copy, unless it is there already.
static StatusCode SetMirrored16(uint32_t lpcRegister, uint16_t dmiOffset, uint16_t value) {
    const uint32_t address = LpcConfig() + lpcRegister;
    // Tested before the lock, so a value already in place succeeds even when locked. Only the LPC
    // side is compared.
    if (MmioRead16(address) == value) {
        return STATUS_SUCCESS;
    }
    const StatusCode unlocked = CheckDmiUnlocked();
    if (StatusIsError(unlocked)) {
        return unlocked;
    }
    MmioWrite16(address, value);
    return DmiPcrWrite16(dmiOffset, value);
}

StatusCode SetLpcIoDecode() {
    return SetMirrored16(LPC_REG_IO_DECODE, DMI_LPC_IO_DECODE, LPC_IO_DECODE_VALUE);
}

StatusCode SetLpcIoEnable(uint16_t value) {
    return SetMirrored16(LPC_REG_IO_ENABLES, DMI_LPC_IO_ENABLES, value);
}

StatusCode SetBiosDecodeEnable() {
    // Unlike SetMirrored16, this checks the lock even if the value is already in place.
    const StatusCode unlocked = CheckDmiUnlocked();
    if (StatusIsError(unlocked)) {
        return unlocked;
    }
    uint32_t control = 0;
    (void)PcrRead32(PCR_PORT_DMI, DMI_GENERAL_CONTROL, &control); // aligned: never refused
    // The BIOS decode lives with the device the boot BIOS is fetched from.
    const uint32_t function =
        (control & DMI_BIOS_ON_LPC) != 0 ? PCH_LPC_FUNCTION : PCH_SPI_FUNCTION;
    MmioWrite16(PciExpressAddress(PCH_DEVICE, function) + LPC_REG_BIOS_DECODE, BIOS_DECODE_VALUE);
    return DmiPcrWrite16(DMI_BIOS_DECODE, BIOS_DECODE_VALUE);
}

StatusCode ReadLpcGenericIoRanges(uint32_t ranges[LPC_GENERIC_RANGE_COUNT]) {
    if (ranges == nullptr) {
        return STATUS_INVALID_PARAMETER;
    }
    for (uint32_t n = 0; n < LPC_GENERIC_RANGE_COUNT; ++n) {
        const uint32_t range = MmioRead32(LpcConfig() + LPC_REG_GENERIC_RANGE0 + 4 * n);
        const uint32_t length = (GENERIC_RANGE_ADDRESS_MASK.Get(range) + 1) * GENERIC_RANGE_STEP;
        // The mask drops the enable and length bits but does not shift, since bits 15:2 already
        // form a byte address. Register value 0xC06A1 becomes 0x801006A0: enabled, 16 bytes, base
        // 0x6A0.
        ranges[n] = static_cast<uint32_t>(LPC_RANGE_BASE.Value(range & GENERIC_RANGE_BASE.Mask()) |
                                          LPC_RANGE_LENGTH.Value(length) |
                                          LPC_RANGE_ENABLED.Value(GENERIC_RANGE_ENABLE.Get(range)));
    }
    return STATUS_SUCCESS;
}

static StatusCode ProgramGenericRange(uint32_t n, uint32_t base, uint32_t length) {
    const StatusCode unlocked = CheckDmiUnlocked();
    if (StatusIsError(unlocked)) {
        return unlocked;
    }
    const uint32_t value = GenericRange(base, length);
    MmioWrite32(LpcConfig() + LPC_REG_GENERIC_RANGE0 + 4 * n, value);
    return DmiPcrWrite32(static_cast<uint16_t>(DMI_LPC_GENERIC_RANGE0 + 4 * n), value);
}

StatusCode EnsureLpcGenericIoRange() {
    constexpr uint32_t windowBase = LPC_BOARD_WINDOW_BASE;
    // One past the last port, 0x6B0: the tests below treat ranges as half-open.
    constexpr uint32_t windowEnd = LPC_BOARD_WINDOW_BASE + LPC_BOARD_WINDOW_LENGTH;
    uint32_t ranges[LPC_GENERIC_RANGE_COUNT];
    const StatusCode status = ReadLpcGenericIoRanges(ranges);
    if (StatusIsError(status)) {
        return status;
    }
    for (uint32_t n = 0; n < LPC_GENERIC_RANGE_COUNT; ++n) {
        const uint32_t base = LPC_RANGE_BASE.Get(ranges[n]);
        const uint32_t end = base + LPC_RANGE_LENGTH.Get(ranges[n]);
        const bool holdsWindowStart = base <= windowBase && windowBase < end;
        const bool holdsWindowEnd = base < windowEnd && windowEnd <= end;
        if (base == 0 || !(holdsWindowStart || holdsWindowEnd)) {
            continue;
        }
        if (base <= windowBase && end >= windowEnd) {
            return STATUS_SUCCESS;
        }
        // The new range spans both: 0x6A8 to 0x6AF grows down to 0x6A0 with length 0x10, in the
        // same slot, so its old ports stay covered.
        const uint32_t newBase = base < windowBase ? base : windowBase;
        const uint32_t newEnd = end > windowEnd ? end : windowEnd;
        return ProgramGenericRange(n, newBase, newEnd - newBase);
    }
    // A zero base marks a free slot. Free slots are tried only after the overlap pass over all
    // ranges, so an overlapping range in a later slot is preferred to an earlier free one.
    for (uint32_t n = 0; n < LPC_GENERIC_RANGE_COUNT; ++n) {
        if (LPC_RANGE_BASE.Get(ranges[n]) == 0) {
            return ProgramGenericRange(n, windowBase, LPC_BOARD_WINDOW_LENGTH);
        }
    }
    return STATUS_OUT_OF_RESOURCES;
}
