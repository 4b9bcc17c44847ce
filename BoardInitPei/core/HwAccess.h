// The module's only way to the hardware: I/O ports, memory-mapped registers, PCI Express
// configuration, the PCH private-configuration (sideband) window and a few processor
// instructions. Each call is exactly one access of the stated width, in program order.
//
// HwAccessImage.cpp implements the backend primitives as single instructions on the real
// image; HwAccessHost.cpp implements them on the host build by calling the virtual board.
// Everything else here is built on those primitives and is the same on both.
#pragma once

#include "pi/PiTypes.h"

// Backend primitives.
uint8_t IoRead8(uint16_t port);
uint16_t IoRead16(uint16_t port);
uint32_t IoRead32(uint16_t port);
uint8_t IoWrite8(uint16_t port, uint8_t value);
uint16_t IoWrite16(uint16_t port, uint16_t value);
uint32_t IoWrite32(uint16_t port, uint32_t value);

uint8_t MmioRead8(uint32_t address);
uint16_t MmioRead16(uint32_t address);
uint32_t MmioRead32(uint32_t address);
uint64_t MmioRead64(uint32_t address);
uint8_t MmioWrite8(uint32_t address, uint8_t value);
uint16_t MmioWrite16(uint32_t address, uint16_t value);
uint32_t MmioWrite32(uint32_t address, uint32_t value);
uint64_t MmioWrite64(uint32_t address, uint64_t value);

void Cpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx);
// CPUID leaf 1: the processor signature in EAX, the feature flags in ECX and EDX.
inline constexpr uint32_t CPUID_VERSION_INFO = 1;

struct [[gnu::packed]] IdtrImage {
    uint16_t Limit;
    uint32_t Base;
};
static_assert(sizeof(IdtrImage) == 6 && offsetof(IdtrImage, Base) == 2);

void ReadIdtr(IdtrImage* idtr);
uint64_t ReadTsc();
void CpuPause();
uint64_t ReadMsr64(uint32_t index);
uint64_t WriteMsr64(uint32_t index, uint64_t value);
// One RDRAND attempt: true and the value when the processor delivered one (carry set).
bool TryRdRand32(uint32_t* value);
uint32_t ReadCr4();
void WriteCr4(uint32_t value);
// GETSEC leaf 0 (capabilities) with EBX = 0; requires CR4.SMXE.
uint32_t GetSecCapabilitiesLeaf();

// Read-modify-write forms: one read, then one write of (value AND andMask) OR orMask; each
// returns the value written.
uint8_t IoOr8(uint16_t port, uint8_t orMask);
uint16_t IoOr16(uint16_t port, uint16_t orMask);
uint32_t IoOr32(uint16_t port, uint32_t orMask);
uint16_t IoAnd16(uint16_t port, uint16_t andMask);

uint8_t MmioOr8(uint32_t address, uint8_t orMask);
uint16_t MmioOr16(uint32_t address, uint16_t orMask);
uint32_t MmioOr32(uint32_t address, uint32_t orMask);
uint8_t MmioAnd8(uint32_t address, uint8_t andMask);
uint16_t MmioAnd16(uint32_t address, uint16_t andMask);
uint32_t MmioAnd32(uint32_t address, uint32_t andMask);
uint8_t MmioAndThenOr8(uint32_t address, uint8_t andMask, uint8_t orMask);
uint16_t MmioAndThenOr16(uint32_t address, uint16_t andMask, uint16_t orMask);
uint32_t MmioAndThenOr32(uint32_t address, uint32_t andMask, uint32_t orMask);

// PCI Express configuration window: bus 0 only.
inline constexpr uint64_t PCI_EXPRESS_BASE = 0xE0000000;
uint32_t PciExpressAddress(uint32_t device, uint32_t function);

// PCH private configuration (sideband) window.
inline constexpr uint32_t PCR_BASE = 0xFD000000;
inline constexpr uint8_t PCR_PORT_DMI = 0xEF;
// Every sideband write is followed by a read of this register, which completes the posted write.
inline constexpr uint32_t PCR_WRITE_FLUSH_ADDRESS = 0xFDC73418;

// STATUS_INVALID_PARAMETER, with no access made, for an offset not aligned to the width, and for
// a write width other than 1, 2 or 4 bytes.
[[nodiscard]] StatusCode PcrRead32(uint8_t portId, uint16_t offset, uint32_t* value);
[[nodiscard]] StatusCode PcrWrite(uint8_t portId, uint16_t offset, uint32_t size, uint32_t value);
[[nodiscard]] StatusCode PcrAndThenOr32(uint8_t portId, uint16_t offset, uint32_t andMask,
                                        uint32_t orMask);
[[nodiscard]] StatusCode PcrOr32(uint8_t portId, uint16_t offset, uint32_t orMask);
[[nodiscard]] StatusCode PcrAnd32(uint8_t portId, uint16_t offset, uint32_t andMask);
[[nodiscard]] StatusCode DmiPcrWrite32(uint16_t offset, uint32_t value);
[[nodiscard]] StatusCode DmiPcrWrite16(uint16_t offset, uint16_t value);

uint32_t RandomNumber32();
uint32_t GetSecCapabilities();
