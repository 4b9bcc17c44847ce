// PPI and notification descriptors of the PI specification, and the interfaces of the PPIs
// that the module installs or calls.
#pragma once

#include "pi/PiTypes.h"

struct PeiServicesTable;
using PeiServices = const PeiServicesTable*;

inline constexpr uint32_t PPI_DESCRIPTOR_PPI = 0x00000010;
inline constexpr uint32_t PPI_DESCRIPTOR_NOTIFY_CALLBACK = 0x00000020;
inline constexpr uint32_t PPI_DESCRIPTOR_NOTIFY_TYPES = 0x00000060;
inline constexpr uint32_t PPI_DESCRIPTOR_TERMINATE_LIST = 0x80000000;

struct PpiDescriptor {
    uint32_t Flags;
    const Guid* Name;
    const void* Ppi;
};
static_assert(sizeof(PpiDescriptor) == 12);
static_assert(offsetof(PpiDescriptor, Name) == 4 && offsetof(PpiDescriptor, Ppi) == 8);

struct NotifyDescriptor;
using NotifyCallback = StatusCode (*)(PeiServices* services, const NotifyDescriptor* descriptor,
                                      void* ppi);

struct NotifyDescriptor {
    uint32_t Flags;
    const Guid* Name;
    NotifyCallback Notify;
};
static_assert(sizeof(NotifyDescriptor) == 12);
static_assert(offsetof(NotifyDescriptor, Name) == 4 && offsetof(NotifyDescriptor, Notify) == 8);

// EFI_PEI_RESET_PPI: one member that resets the platform and does not return.
struct ResetPpi {
    void (*ResetSystem)(PeiServices* services);
};
static_assert(sizeof(ResetPpi) == 4);

// EFI_PEI_READ_ONLY_VARIABLE2_PPI.
struct ReadOnlyVariable2Ppi {
    StatusCode (*GetVariable)(const ReadOnlyVariable2Ppi* self, const char16_t* name,
                              const Guid* vendor, uint32_t* attributes, uint32_t* dataSize,
                              void* data);
    StatusCode (*NextVariableName)(const ReadOnlyVariable2Ppi* self, uint32_t* nameSize,
                                   char16_t* name, Guid* vendor);
};
static_assert(sizeof(ReadOnlyVariable2Ppi) == 8);
static_assert(offsetof(ReadOnlyVariable2Ppi, NextVariableName) == 4);

// The capsule PPI. The module calls only CheckCapsuleUpdate: 0 when an update capsule is pending.
struct CapsulePpi {
    const void* Coalesce;
    StatusCode (*CheckCapsuleUpdate)(PeiServices* services);
    const void* CapsuleProcessing;
};
static_assert(sizeof(CapsulePpi) == 12 && offsetof(CapsulePpi, CheckCapsuleUpdate) == 4);

// The reset-request PPI of another module: its one member asks for a platform reset of the
// given type. It is expected not to return; when it does, the caller goes on.
struct ResetRequestPpi {
    void (*RequestReset)(const ResetRequestPpi* self, uint32_t resetType);
};
static_assert(sizeof(ResetRequestPpi) == 4 && offsetof(ResetRequestPpi, RequestReset) == 0);

// The PCD PPI's function table. The module calls only the 16-bit set at byte offset 64; the
// entries before it are the getters, which the module never uses.
inline constexpr uint32_t PCD_PPI_ENTRIES_BEFORE_SET16 = 16;

struct PcdPpi {
    const void* EntriesBeforeSet16[PCD_PPI_ENTRIES_BEFORE_SET16];
    StatusCode (*Set16)(uint32_t tokenNumber, uint16_t value);
};
static_assert(offsetof(PcdPpi, Set16) == 64);

// The override-gate PPI of another module: two functions called without an interface pointer.
// A non-zero byte from OverrideGateBlocked forbids the memory override settings.
struct OverrideGatePpi {
    void (*OverrideGateStart)(uint32_t value);
    uint8_t (*OverrideGateBlocked)();
};
static_assert(sizeof(OverrideGatePpi) == 8 && offsetof(OverrideGatePpi, OverrideGateBlocked) == 4);

// The cache PPI of another module: it collects memory-type ranges for the processor's cache
// control and programs them when activated. Every entry takes the interface first.
inline constexpr uint32_t CACHE_TYPE_UNCACHEABLE = 0;
inline constexpr uint32_t CACHE_TYPE_WRITE_PROTECTED = 5;
inline constexpr uint32_t CACHE_TYPE_WRITE_BACK = 6;

struct CachePpi {
    StatusCode (*SetCache)(const CachePpi* self, uint64_t base, uint64_t length, uint32_t type);
    StatusCode (*ResetCache)(const CachePpi* self);
    StatusCode (*ActivateCache)(const CachePpi* self);
};
static_assert(sizeof(CachePpi) == 12);
static_assert(offsetof(CachePpi, ResetCache) == 4 && offsetof(CachePpi, ActivateCache) == 8);
