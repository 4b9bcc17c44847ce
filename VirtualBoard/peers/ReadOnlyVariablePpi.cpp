/*
 * Serves variable reads to the guest from the scenario's fixed list. GetVariable checks its
 * pointers, copies the name out of guest memory through ReadName, looks for a matching name and
 * GUID, and then reports size, attributes and data by the caller's buffer size. Enumeration by
 * NextVariableName is answered as unsupported.
 */
#include "peers/ReadOnlyVariablePpi.h"

#include "pi/Guids.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vboard {
namespace {

constexpr uint32_t MAX_NAME_LENGTH = 1024;

} // namespace

ReadOnlyVariablePpi::ReadOnlyVariablePpi(PeiFoundation& foundation,
                                         std::vector<ScenarioVariable> variables)
    : foundation_(foundation), variables_(std::move(variables)) {
    Guest& guest = foundation_.guest();
    const uint32_t getVariable = guest.AddServiceEntry(
        "ReadOnlyVariable2.GetVariable", [this](ServiceArgs args) { return GetVariable(args); },
        ServiceKind::Leaf);
    const uint32_t nextVariableName = guest.AddServiceEntry(
        "ReadOnlyVariable2.NextVariableName",
        [](ServiceArgs) { return uint64_t{STATUS_UNSUPPORTED}; }, ServiceKind::Leaf);
    interface_ = foundation_.tables().Place(std::array<uint32_t, 2>{getVariable, nextVariableName});
    list_ = PlacePpiList(foundation_.tables(), READ_ONLY_VARIABLE2_PPI_GUID, interface_);
}

std::optional<std::u16string> ReadOnlyVariablePpi::ReadName(uint32_t address) const {
    std::u16string name;
    // The limit stops a name without a terminator from running on through guest memory. The
    // terminator must be among the first 1024 characters, so the longest accepted name has 1023.
    for (uint32_t at = address; name.size() < MAX_NAME_LENGTH; at += sizeof(char16_t)) {
        const auto c = foundation_.guest().Read<char16_t>(at);
        if (c == u'\0') {
            return name;
        }
        name.push_back(c);
    }
    return std::nullopt;
}

uint64_t ReadOnlyVariablePpi::GetVariable(ServiceArgs args) {
    const uint32_t self = args[0];
    const uint32_t nameAddress = args[1];
    const uint32_t guidAddress = args[2];
    const uint32_t attributesOut = args[3];
    const uint32_t sizeInOut = args[4];
    const uint32_t data = args[5];
    Guest& guest = foundation_.guest();
    if (self != interface_) {
        foundation_.defects().Add("GetVariable was called with a PPI pointer that is not the PPI");
    }
    if (nameAddress == 0 || guidAddress == 0 || sizeInOut == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    const auto name = ReadName(nameAddress);
    if (!name) {
        return STATUS_INVALID_PARAMETER;
    }
    const auto vendor = guest.Read<Guid>(guidAddress);
    const auto variable =
        std::find_if(variables_.begin(), variables_.end(), [&](const ScenarioVariable& v) {
            // Both name and GUID must match exactly, case included; with duplicates the first in
            // the scenario's list wins.
            return v.name == *name && std::memcmp(&v.guid, &vendor, sizeof(Guid)) == 0;
        });
    if (variable == variables_.end()) {
        return STATUS_NOT_FOUND;
    }
    const auto needed = static_cast<uint32_t>(variable->data.size());
    const auto available = guest.Read<uint32_t>(sizeInOut);
    // A null data pointer is an error only when the size claims room for the data. A size query
    // with 0 and null goes on to "buffer too small", and an empty variable succeeds without a
    // buffer.
    if (available >= needed && needed != 0 && data == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    // The attributes come back with "buffer too small" as well as with the data.
    if (attributesOut != 0) {
        guest.Write(attributesOut, variable->attributes);
    }
    // The size is written before the comparison so that a short buffer learns what it needs: for 8
    // bytes of data and a size of 4, the size becomes 8 and the data buffer stays untouched.
    guest.Write(sizeInOut, needed);
    if (available < needed) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    if (needed != 0) {
        auto bytes = guest.Bytes(data, needed);
        std::transform(variable->data.begin(), variable->data.end(), bytes.begin(),
                       [](uint8_t b) { return std::byte{b}; });
    }
    return STATUS_SUCCESS;
}

} // namespace vboard
