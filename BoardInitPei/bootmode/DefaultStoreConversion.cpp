// Rewriting the authenticated default store in the normal variable format, once permanent
// memory exists.
//
// The authenticated store is read only inside its HOB's data, whatever its header says (a delta
// may have changed the Size field, and another module may have built a HOB of that name): the
// store ends at its Size rounded up to 4 or at the end of the HOB's data, whichever comes first.
// The walk ends at a header that does not fit before that end and at a variable whose name and
// data run past it. A variable is converted when its state is 0x3F and its header is not blank;
// a blank header (NextAuthenticatedVariable) is stepped over as 60 bytes whatever its state.
#include "bootmode/DefaultVariableStore.h"

#include "core/HobHelpers.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "pi/Guids.h"

constexpr uint32_t ADDRESS_SPACE_END = 0xFFFFFFFF;

static bool VariableIsBlank(const AuthenticatedVariableHeader* variable) {
    return variable->State == VARIABLE_STATE_ERASED ||
           variable->DataSize == VARIABLE_FIELD_ERASED ||
           variable->NameSize == VARIABLE_FIELD_ERASED ||
           variable->Attributes == VARIABLE_FIELD_ERASED;
}

constexpr uintptr_t AlignAddress(uintptr_t address) {
    return (address + VARIABLE_ALIGNMENT - 1) & ~uintptr_t{VARIABLE_ALIGNMENT - 1};
}

const AuthenticatedVariableHeader*
NextAuthenticatedVariable(const AuthenticatedVariableHeader* variable) {
    if (variable == nullptr || variable->StartId != VARIABLE_START_ID) {
        return nullptr;
    }
    uint64_t next = reinterpret_cast<uintptr_t>(variable) + uint64_t{sizeof(*variable)};
    if (!VariableIsBlank(variable)) {
        next += uint64_t{variable->NameSize} + variable->DataSize;
    }
    next = (next + VARIABLE_ALIGNMENT - 1) & ~uint64_t{VARIABLE_ALIGNMENT - 1};
    if (next > ADDRESS_SPACE_END) {
        return nullptr; // past the end of the address space: there is no next header
    }
    return reinterpret_cast<const AuthenticatedVariableHeader*>(static_cast<uintptr_t>(next));
}

// `variable` when it is a variable header lying wholly before `end`, name and data included;
// otherwise null, which ends the walk.
static const AuthenticatedVariableHeader*
VariableBefore(const AuthenticatedVariableHeader* variable, uintptr_t end) {
    const auto at = reinterpret_cast<uintptr_t>(variable);
    if (variable == nullptr || at >= end || end - at < sizeof(*variable) ||
        variable->StartId != VARIABLE_START_ID) {
        return nullptr;
    }
    if (!VariableIsBlank(variable) &&
        uint64_t{variable->NameSize} + variable->DataSize > end - at - sizeof(*variable)) {
        return nullptr;
    }
    return variable;
}

static bool VariableIsConverted(const AuthenticatedVariableHeader* variable) {
    return variable->State == VARIABLE_STATE_ADDED && !VariableIsBlank(variable);
}

StatusCode ConvertDefaultVariableStore(PeiServices*, const NotifyDescriptor*, void*) {
    const HobHeader* hob = GetFirstGuidHob(&AUTHENTICATED_VARIABLE_STORE_GUID);
    if (hob == nullptr || hob->HobLength < sizeof(HobGuidType) + sizeof(VariableStoreHeader)) {
        return STATUS_SUCCESS;
    }
    const auto* source = reinterpret_cast<const VariableStoreHeader*>(
        reinterpret_cast<const uint8_t*>(hob) + sizeof(HobGuidType));
    const auto sourceAddress = reinterpret_cast<uintptr_t>(source);
    const uint32_t dataLength = hob->HobLength - sizeof(HobGuidType);
    const uint64_t storeLength =
        (uint64_t{source->Size} + VARIABLE_ALIGNMENT - 1) & ~uint64_t{VARIABLE_ALIGNMENT - 1};
    const uintptr_t end =
        sourceAddress +
        (storeLength < dataLength ? static_cast<uint32_t>(storeLength) : dataLength);
    const auto* first = reinterpret_cast<const AuthenticatedVariableHeader*>(
        AlignAddress(sourceAddress + sizeof(VariableStoreHeader)));

    // The new HOB's data is 8-byte aligned, so offsets from it align as its addresses do.
    uint32_t total = sizeof(VariableStoreHeader);
    for (const auto* variable = VariableBefore(first, end); variable != nullptr;
         variable = VariableBefore(NextAuthenticatedVariable(variable), end)) {
        if (VariableIsConverted(variable)) {
            total = static_cast<uint32_t>(AlignAddress(total)) + sizeof(NormalVariableHeader) +
                    variable->NameSize + variable->DataSize;
        }
    }

    auto* target =
        static_cast<VariableStoreHeader*>(CreateGuidHob(&NORMAL_VARIABLE_STORE_GUID, total + 3));
    if (target == nullptr) {
        return STATUS_SUCCESS;
    }
    GuidCopy(StoreSignature(target), &NORMAL_VARIABLE_STORE_GUID);
    target->Format = source->Format;
    target->State = source->State;

    auto* write = reinterpret_cast<uint8_t*>(target) + sizeof(VariableStoreHeader);
    for (const auto* variable = VariableBefore(first, end); variable != nullptr;
         variable = VariableBefore(NextAuthenticatedVariable(variable), end)) {
        if (!VariableIsConverted(variable)) {
            continue;
        }
        auto* header = reinterpret_cast<NormalVariableHeader*>(
            AlignAddress(reinterpret_cast<uintptr_t>(write)));
        header->StartId = variable->StartId;
        header->State = variable->State;
        header->Reserved = variable->Reserved;
        header->Attributes = variable->Attributes;
        header->NameSize = variable->NameSize;
        header->DataSize = variable->DataSize;
        GuidCopy(&header->VendorGuid, VendorGuidOf(variable));
        const auto* name = reinterpret_cast<const uint8_t*>(variable + 1);
        auto* copy = reinterpret_cast<uint8_t*>(header + 1);
        MemCopy(copy, name, variable->NameSize);
        MemCopy(copy + variable->NameSize, name + variable->NameSize, variable->DataSize);
        write = copy + variable->NameSize + variable->DataSize;
    }
    target->Size = static_cast<uint32_t>(write - reinterpret_cast<uint8_t*>(target));
    return STATUS_SUCCESS;
}
