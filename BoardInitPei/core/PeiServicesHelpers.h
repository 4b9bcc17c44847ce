// Thin wrappers around the PEI foundation's services, pool allocation and the GUID helpers.
// They hold no state: every call goes to the foundation afresh.
#pragma once

#include "pi/PiServices.h"

// The services pointer, kept by the foundation in the 4 bytes below the IDT base.
PeiServices* GetPeiServices();

[[nodiscard]] StatusCode PeiInstallPpi(const PpiDescriptor* list);
[[nodiscard]] StatusCode PeiLocatePpi(const Guid* guid, void** ppi);
[[nodiscard]] StatusCode PeiGetBootMode(BootMode* mode);
[[nodiscard]] StatusCode PeiCreateHob(uint16_t type, uint16_t length, void** hob);

// Null when the foundation reports an error.
void* AllocateHob(uint16_t type, uint16_t length);
void* PoolAllocate(uint32_t size);
void* AllocateZeroPool(uint32_t size);

// The PCD PPI, or null when no module has installed it.
const PcdPpi* GetPcdPpi();

Guid* GuidCopy(Guid* destination, const Guid* source);
bool GuidEqual(const Guid* first, const Guid* second);
