// The records behind the policy PPIs the module installs, as their consumers (the silicon
// initialisation modules) know them. Mirrors the module's interface: the sizes are written here
// from the interface, not taken from the module's headers.
#pragma once

#include "BootRecord.h"
#include "guest/Guest.h"

#include <cstdint>
#include <optional>

namespace vboard {

// The size of the record a PPI with this GUID points to, or nullopt when the board does not
// read it.
std::optional<uint32_t> PolicyRecordSize(const Guid& guid);

// The records of the PPIs the module installed whose record size the board knows.
std::vector<PpiDataRecord> ObservePolicyRecords(Guest& guest, const std::vector<PpiRecord>& ppis);

} // namespace vboard
