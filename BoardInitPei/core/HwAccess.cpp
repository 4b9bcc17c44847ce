// The access forms built on the backend primitives: read-modify-write, PCI Express and sideband
// addressing, and the processor helpers. Identical on the image and the host build.
#include "core/HwAccess.h"

#include "core/BitField.h"
#include "core/BoundedWait.h"

// The value read goes back whole, so bits that were already set are written as ones again. On a
// register whose status bits clear when written with one, this clears those too.
uint8_t IoOr8(uint16_t port, uint8_t orMask) {
    const uint8_t value = IoRead8(port);
    return IoWrite8(port, static_cast<uint8_t>(value | orMask));
}

uint16_t IoOr16(uint16_t port, uint16_t orMask) {
    const uint16_t value = IoRead16(port);
    return IoWrite16(port, static_cast<uint16_t>(value | orMask));
}

uint32_t IoOr32(uint16_t port, uint32_t orMask) {
    const uint32_t value = IoRead32(port);
    return IoWrite32(port, value | orMask);
}

// Ones in andMask keep a bit and zeros clear it, so the caller passes the complement of the bits
// to clear.
uint16_t IoAnd16(uint16_t port, uint16_t andMask) {
    const uint16_t value = IoRead16(port);
    return IoWrite16(port, static_cast<uint16_t>(value & andMask));
}

uint8_t MmioOr8(uint32_t address, uint8_t orMask) {
    const uint8_t value = MmioRead8(address);
    return MmioWrite8(address, static_cast<uint8_t>(value | orMask));
}

uint16_t MmioOr16(uint32_t address, uint16_t orMask) {
    const uint16_t value = MmioRead16(address);
    return MmioWrite16(address, static_cast<uint16_t>(value | orMask));
}

uint32_t MmioOr32(uint32_t address, uint32_t orMask) {
    const uint32_t value = MmioRead32(address);
    return MmioWrite32(address, value | orMask);
}

uint8_t MmioAnd8(uint32_t address, uint8_t andMask) {
    const uint8_t value = MmioRead8(address);
    return MmioWrite8(address, static_cast<uint8_t>(value & andMask));
}

uint16_t MmioAnd16(uint32_t address, uint16_t andMask) {
    const uint16_t value = MmioRead16(address);
    return MmioWrite16(address, static_cast<uint16_t>(value & andMask));
}

uint32_t MmioAnd32(uint32_t address, uint32_t andMask) {
    const uint32_t value = MmioRead32(address);
    return MmioWrite32(address, value & andMask);
}

// The AND comes first, so a bit present in orMask ends up set whatever andMask says. Reading 0xAB
// with andMask 0xF0 and orMask 0x05 writes 0xA5.
uint8_t MmioAndThenOr8(uint32_t address, uint8_t andMask, uint8_t orMask) {
    const uint8_t value = MmioRead8(address);
    return MmioWrite8(address, static_cast<uint8_t>((value & andMask) | orMask));
}

uint16_t MmioAndThenOr16(uint32_t address, uint16_t andMask, uint16_t orMask) {
    const uint16_t value = MmioRead16(address);
    return MmioWrite16(address, static_cast<uint16_t>((value & andMask) | orMask));
}

// Clearing and setting share one write, so the register never holds the intermediate value with
// the field cleared.
uint32_t MmioAndThenOr32(uint32_t address, uint32_t andMask, uint32_t orMask) {
    const uint32_t value = MmioRead32(address);
    return MmioWrite32(address, (value & andMask) | orMask);
}

// A configuration address: the device from bit 15 and the function from bit 12 above the window's
// base (bus 0), the register in bits 11:0.
constexpr uint32_t PCI_EXPRESS_DEVICE_STRIDE = 1u << 15;
// Each function has 4 KB of configuration space, and eight of them fill one device stride.
constexpr uint32_t PCI_EXPRESS_FUNCTION_STRIDE = 1u << 12;

// Device 0x1F, function 2 gives 0xE0000000 + 0xF8000 + 0x2000 = 0xE00FA000. Neither argument is
// range-checked: function 8 would land on function 0 of the next device.
uint32_t PciExpressAddress(uint32_t device, uint32_t function) {
    return static_cast<uint32_t>(PCI_EXPRESS_BASE) + device * PCI_EXPRESS_DEVICE_STRIDE +
           function * PCI_EXPRESS_FUNCTION_STRIDE;
}

// A sideband address: the port in bits 23:16 above the window's base, the register in 15:0.
constexpr BitField PCR_ADDRESS_PORT{23, 16};

// Port 0xEF with offset 0x1234 gives 0xFDEF1234. The parameter widths keep port and offset in
// their own bits, so the sum never carries from one into the other.
static uint32_t PcrAddress(uint8_t portId, uint16_t offset) {
    return PCR_BASE + static_cast<uint32_t>(PCR_ADDRESS_PORT.Value(portId)) + offset;
}

// On a misaligned offset *value is left unwritten, so the caller must look at the status before
// using it.
StatusCode PcrRead32(uint8_t portId, uint16_t offset, uint32_t* value) {
    if ((offset & 3) != 0) {
        return STATUS_INVALID_PARAMETER;
    }
    *value = MmioRead32(PcrAddress(portId, offset));
    return STATUS_SUCCESS;
}

StatusCode PcrWrite(uint8_t portId, uint16_t offset, uint32_t size, uint32_t value) {
    // For a power of two, size - 1 masks the offset bits that must be zero: offset 6 passes for
    // size 2 (6 & 1 = 0) but fails for size 4 (6 & 3 = 2). The size test has to come first, since
    // the mask means nothing for other sizes.
    if ((size != 1 && size != 2 && size != 4) || (offset & (size - 1)) != 0) {
        return STATUS_INVALID_PARAMETER;
    }
    const uint32_t address = PcrAddress(portId, offset);
    switch (size) {
    case 1:
        MmioWrite8(address, static_cast<uint8_t>(value));
        break;
    case 2:
        MmioWrite16(address, static_cast<uint16_t>(value));
        break;
    // Only size 4 can arrive here, because the check above has turned away everything but 1, 2 and
    // 4.
    default:
        MmioWrite32(address, value);
        break;
    }
    // All three widths come through here after their write; the value read is discarded.
    MmioRead32(PCR_WRITE_FLUSH_ADDRESS);
    return STATUS_SUCCESS;
}

// A misaligned offset already fails at the read, so nothing is written and that status is
// returned.
StatusCode PcrAndThenOr32(uint8_t portId, uint16_t offset, uint32_t andMask, uint32_t orMask) {
    uint32_t value;
    const StatusCode status = PcrRead32(portId, offset, &value);
    if (StatusIsError(status)) {
        return status;
    }
    return PcrWrite(portId, offset, 4, (value & andMask) | orMask);
}

StatusCode PcrOr32(uint8_t portId, uint16_t offset, uint32_t orMask) {
    // An all-ones AND mask keeps every bit that was read.
    return PcrAndThenOr32(portId, offset, ~0u, orMask);
}

StatusCode PcrAnd32(uint8_t portId, uint16_t offset, uint32_t andMask) {
    return PcrAndThenOr32(portId, offset, andMask, 0);
}

StatusCode DmiPcrWrite32(uint16_t offset, uint32_t value) {
    return PcrWrite(PCR_PORT_DMI, offset, 4, value);
}

StatusCode DmiPcrWrite16(uint16_t offset, uint16_t value) {
    return PcrWrite(PCR_PORT_DMI, offset, 2, value);
}

// A processor whose generator has run dry refills it within a few attempts; no stall between.
constexpr WaitBound RDRAND_WAIT{0x800000, 0};

// Returns 0 when all attempts fail. A delivered number may also be 0, so the result alone does not
// tell the two apart.
uint32_t RandomNumber32() {
    uint32_t value = 0;
    const bool delivered =
        PollUntil(RDRAND_WAIT, [&]() WAIT_ATTEMPT { return TryRdRand32(&value); });
    return delivered ? value : 0;
}

constexpr uint32_t CPUID1_ECX_SMX = 1u << 6;
constexpr uint32_t CR4_SMXE = 1u << 14;

// Returns 0 without touching CR4 when CPUID does not report SMX. Setting CR4.SMXE on such a
// processor would fault, as would GETSEC while that bit is clear, so the order is feature test,
// enable, query, restore.
uint32_t GetSecCapabilities() {
    uint32_t features;
    Cpuid(CPUID_VERSION_INFO, nullptr, nullptr, &features, nullptr);
    if ((features & CPUID1_ECX_SMX) == 0) {
        return 0;
    }
    const uint32_t savedCr4 = ReadCr4();
    WriteCr4(savedCr4 | CR4_SMXE);
    const uint32_t capabilities = GetSecCapabilitiesLeaf();
    // Puts back the saved value rather than clearing SMXE, so the bit stays set if it was set on
    // entry.
    WriteCr4(savedCr4);
    return capabilities;
}
