/*
 * Fetches the PEI services pointer through the IDT register and forwards requests for PPIs, the
 * boot mode, HOBs and pool memory to the foundation. The PPI and boot mode wrappers hand the
 * foundation's status back, while the allocation helpers and the PCD lookup turn an error into a
 * null pointer. The GUID helpers stand apart and work on memory alone.
 */
#include "core/PeiServicesHelpers.h"

#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "pi/Guids.h"

// The pointer is read again on each call, so a changed IDT base is followed at once. The IDT must
// be the foundation's own: with another one loaded, the 4 bytes below its base are not the
// services pointer.
PeiServices* GetPeiServices() {
    IdtrImage idtr;
    ReadIdtr(&idtr);
    return *reinterpret_cast<PeiServices* const*>(static_cast<uintptr_t>(idtr.Base) - 4);
}

StatusCode PeiInstallPpi(const PpiDescriptor* list) {
    PeiServices* services = GetPeiServices();
    return (*services)->InstallPpi(services, list);
}

StatusCode PeiLocatePpi(const Guid* guid, void** ppi) {
    PeiServices* services = GetPeiServices();
    // Instance 0 asks for the first PPI installed under this GUID, and the null argument declines
    // its descriptor.
    return (*services)->LocatePpi(services, guid, 0, nullptr, ppi);
}

StatusCode PeiGetBootMode(BootMode* mode) {
    PeiServices* services = GetPeiServices();
    return (*services)->GetBootMode(services, mode);
}

StatusCode PeiCreateHob(uint16_t type, uint16_t length, void** hob) {
    PeiServices* services = GetPeiServices();
    return (*services)->CreateHob(services, type, length, hob);
}

void* AllocateHob(uint16_t type, uint16_t length) {
    void* hob = nullptr;
    if (StatusIsError(PeiCreateHob(type, length, &hob))) {
        return nullptr;
    }
    return hob;
}

void* PoolAllocate(uint32_t size) {
    PeiServices* services = GetPeiServices();
    void* buffer = nullptr;
    if (StatusIsError((*services)->AllocatePool(services, size, &buffer))) {
        return nullptr;
    }
    return buffer;
}

void* AllocateZeroPool(uint32_t size) {
    void* buffer = PoolAllocate(size);
    if (buffer != nullptr) {
        MemZero(buffer, size);
    }
    return buffer;
}

const PcdPpi* GetPcdPpi() {
    void* ppi = nullptr;
    if (StatusIsError(PeiLocatePpi(&PCD_PPI_GUID, &ppi))) {
        return nullptr;
    }
    return static_cast<const PcdPpi*>(ppi);
}

using UnalignedHalf [[gnu::aligned(1), gnu::may_alias]] = uint64_t;

// Copies the 16 bytes as two 8-byte halves through an unaligned type, so neither GUID needs any
// alignment.
Guid* GuidCopy(Guid* destination, const Guid* source) {
    auto* to = reinterpret_cast<UnalignedHalf*>(destination);
    const auto* from = reinterpret_cast<const UnalignedHalf*>(source);
    to[0] = from[0];
    to[1] = from[1];
    return destination;
}

bool GuidEqual(const Guid* first, const Guid* second) {
    const auto* a = reinterpret_cast<const UnalignedHalf*>(first);
    const auto* b = reinterpret_cast<const UnalignedHalf*>(second);
    return a[0] == b[0] && a[1] == b[1];
}
