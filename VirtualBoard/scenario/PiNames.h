// Text forms of PI values for people and files: GUIDs in registry form, the names of known GUIDs,
// status codes, boot modes and resource types. Scenario files and the tool's reports share these
// spellings.
#pragma once

#include "pi/PiTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace vboard {

// "54C61C94-287D-4DC5-99D5-D38D1A53AE6B": upper-case 8-4-4-4-12, fields as the registry writes
// them (Data1..Data3 as numbers, Data4 as bytes in order).
std::string FormatGuid(const Guid& guid);
// Accepts the registry form in either case, with or without surrounding braces.
std::optional<Guid> ParseGuid(std::string_view text);

// The name of a GUID this firmware knows (a PPI or HOB of Guids.h), or "" when unknown.
std::string_view GuidName(const Guid& guid);

// "NOT_FOUND" for 0x8000000E; "" for a status without a name.
std::string_view StatusName(StatusCode status);

// "BOOT_ON_S3_RESUME" for 0x11; "" for a value without a name.
std::string_view BootModeName(BootMode mode);
std::optional<BootMode> BootModeFromName(std::string_view name);
// Every boot-mode name, comma-separated, for messages.
std::string BootModeNameList();

// "MEMORY_RESERVED" for 5; "" for a resource type without a name.
std::string_view ResourceTypeName(uint32_t type);
std::optional<uint32_t> ResourceTypeFromName(std::string_view name);
// Every resource-type name, comma-separated, for messages.
std::string ResourceTypeNameList();

} // namespace vboard
