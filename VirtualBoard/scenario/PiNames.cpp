/*
 * Converts PI values to text and back, with a GUID formatter and parser and with constant tables
 * searched from the front. The status, boot-mode and resource-type tables share one lookup, and
 * the list builder reads the same rows, so the lists shown in messages match the names that are
 * accepted. An unknown value gives an empty view and an unknown name gives nullopt, which leaves
 * the caller to decide how to report it. The views returned refer to string literals and stay
 * valid for the whole run.
 */
#include "scenario/PiNames.h"

#include "pi/Guids.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vboard {

namespace {

struct NamedGuid {
    Guid guid;
    std::string_view name;
};

// PI-defined interfaces keep their PI names; this firmware's own records keep their module names.
constexpr std::array KNOWN_GUIDS = {
    NamedGuid{READ_ONLY_VARIABLE2_PPI_GUID, "EFI_PEI_READ_ONLY_VARIABLE2_PPI"},
    NamedGuid{PERMANENT_MEMORY_INSTALLED_PPI_GUID, "EFI_PEI_PERMANENT_MEMORY_INSTALLED_PPI"},
    NamedGuid{RESET_PPI_GUID, "EFI_PEI_RESET_PPI"},
    NamedGuid{PCD_PPI_GUID, "PcdPpi"},
    NamedGuid{CACHE_PPI_GUID, "CachePpi"},
    NamedGuid{CAPSULE_PPI_GUID, "CapsulePpi"},
    NamedGuid{RESET_REQUEST_PPI_GUID, "ResetRequestPpi"},
    NamedGuid{EXTERNAL_TUNING_PPI_GUID, "ExternalTuningPpi"},
    NamedGuid{OVERRIDE_GATE_PPI_GUID, "OverrideGatePpi"},
    NamedGuid{SILICON_BASE_POLICY_PPI_GUID, "SiliconBasePolicyPpi"},
    NamedGuid{PCH_POLICY_PPI_GUID, "PchPolicyPpi"},
    NamedGuid{CPU_POLICY_PPI_GUID, "CpuPolicyPpi"},
    NamedGuid{COMPACT_POLICY_PPI_GUID, "CompactPolicyPpi"},
    NamedGuid{MEMORY_POLICY_PPI_GUID, "MemoryPolicyPpi"},
    NamedGuid{ME_POLICY_PPI_GUID, "MePolicyPpi"},
    NamedGuid{MASTER_BOOT_MODE_PPI_GUID, "EFI_PEI_MASTER_BOOT_MODE_PPI"},
    NamedGuid{NON_S3_BOOT_PPI_GUID, "NonS3BootPpi"},
    NamedGuid{ME_CONSTANT_HOB_GUID, "MeConstantHob"},
    // The vendor of the board's set-up options, "PciePwrMgmt" among them.
    NamedGuid{BOARD_SETUP_VARIABLE_GUID, "BoardSetupVariable"},
    NamedGuid{EPC_SOFTWARE_VARIABLE_GUID, "EpcSoftwareVariable"},
    NamedGuid{ME_BIOS_EXTENSION_SETUP_VARIABLE_GUID, "MeBiosExtensionSetupVariable"},
    NamedGuid{MEMORY_OVERWRITE_REQUEST_VARIABLE_GUID, "MemoryOverwriteRequestControlVariable"},
    NamedGuid{TCO_TIMEOUT_HOB_GUID, "TcoTimeoutHob"},
    NamedGuid{BOOT_STATE_VARIABLE_GUID, "BootStateVariable"},
    NamedGuid{PLATFORM_INFO_HOB_GUID, "PlatformInfoHob"},
    NamedGuid{CONSOLE_INFO_HOB_GUID, "ConsoleInfoHob"},
    NamedGuid{CONSOLE_TYPE_GUID, "ConsoleType"},
    NamedGuid{TSC_FREQUENCY_HOB_GUID, "TscFrequencyHob"},
    NamedGuid{AUTHENTICATED_VARIABLE_STORE_GUID, "AuthenticatedVariableStore"},
    NamedGuid{NORMAL_VARIABLE_STORE_GUID, "VariableStore"},
    NamedGuid{OS_PROFILE_VARIABLE_GUID, "OsProfileVariable"},
};

// Error codes carry bit 31, the top bit of a 32-bit status, so NOT_FOUND is 0x8000000E and not 14.
// The array size is written out: a new row needs the count raised as well.
constexpr std::array<std::pair<StatusCode, std::string_view>, 22> STATUS_NAMES = {{
    {0x00000000, "SUCCESS"},           {0x80000001, "LOAD_ERROR"},
    {0x80000002, "INVALID_PARAMETER"}, {0x80000003, "UNSUPPORTED"},
    {0x80000004, "BAD_BUFFER_SIZE"},   {0x80000005, "BUFFER_TOO_SMALL"},
    {0x80000006, "NOT_READY"},         {0x80000007, "DEVICE_ERROR"},
    {0x80000008, "WRITE_PROTECTED"},   {0x80000009, "OUT_OF_RESOURCES"},
    {0x8000000A, "VOLUME_CORRUPTED"},  {0x8000000B, "VOLUME_FULL"},
    {0x8000000C, "NO_MEDIA"},          {0x8000000D, "MEDIA_CHANGED"},
    {0x8000000E, "NOT_FOUND"},         {0x8000000F, "ACCESS_DENIED"},
    {0x80000010, "NO_RESPONSE"},       {0x80000011, "NO_MAPPING"},
    {0x80000012, "TIMEOUT"},           {0x80000013, "NOT_STARTED"},
    {0x80000014, "ALREADY_STARTED"},   {0x80000015, "ABORTED"},
}};

// Searched by value and by name, the first match winning, so a repeated value or name would hide
// the later row.
constexpr std::array<std::pair<BootMode, std::string_view>, 12> BOOT_MODE_NAMES = {{
    {BOOT_WITH_FULL_CONFIGURATION, "BOOT_WITH_FULL_CONFIGURATION"},
    {BOOT_WITH_MINIMAL_CONFIGURATION, "BOOT_WITH_MINIMAL_CONFIGURATION"},
    {BOOT_ASSUMING_NO_CONFIGURATION_CHANGES, "BOOT_ASSUMING_NO_CONFIGURATION_CHANGES"},
    {BOOT_WITH_FULL_CONFIGURATION_PLUS_DIAGNOSTICS,
     "BOOT_WITH_FULL_CONFIGURATION_PLUS_DIAGNOSTICS"},
    {BOOT_WITH_DEFAULT_SETTINGS, "BOOT_WITH_DEFAULT_SETTINGS"},
    {BOOT_ON_S4_RESUME, "BOOT_ON_S4_RESUME"},
    {BOOT_ON_S5_RESUME, "BOOT_ON_S5_RESUME"},
    {BOOT_WITH_MFG_MODE_SETTINGS, "BOOT_WITH_MFG_MODE_SETTINGS"},
    {BOOT_ON_S2_RESUME, "BOOT_ON_S2_RESUME"},
    {BOOT_ON_S3_RESUME, "BOOT_ON_S3_RESUME"},
    {BOOT_ON_FLASH_UPDATE, "BOOT_ON_FLASH_UPDATE"},
    {BOOT_IN_RECOVERY_MODE, "BOOT_IN_RECOVERY_MODE"},
}};

// Resource types of descriptor HOBs, as the PI specification names them without "EFI_RESOURCE_".
constexpr std::array<std::pair<uint32_t, std::string_view>, 7> RESOURCE_TYPE_NAMES = {{
    {0, "SYSTEM_MEMORY"},
    {1, "MEMORY_MAPPED_IO"},
    {2, "IO"},
    {3, "FIRMWARE_DEVICE"},
    {4, "MEMORY_MAPPED_IO_PORT"},
    {5, "MEMORY_RESERVED"},
    {6, "IO_RESERVED"},
}};

// Key is deduced from both arguments, so the value passed must have exactly the table's key type.
// No match gives a default string_view, whose data pointer is null: test it with empty() before
// using it as a C string.
template <typename Key, size_t N>
std::string_view NameOf(const std::array<std::pair<Key, std::string_view>, N>& table, Key key) {
    for (const auto& [value, name] : table) {
        if (value == key) {
            return name;
        }
    }
    return {};
}

// The from_chars result is ignored because ParseGuid has already checked every digit and passes no
// more of them than Number can hold.
template <typename Number>
Number HexField(std::string_view digits) {
    Number value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

} // namespace

std::string FormatGuid(const Guid& guid) {
    // 32 digits, four dashes and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// Strips one pair of braces, checks the shape of all 36 characters and only then converts the
// fields, which is why HexField needs no error path.
std::optional<Guid> ParseGuid(std::string_view text) {
    // 38 is the 36 characters plus both braces; a lone brace makes 37 and fails the length test
    // below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
    }
    Guid guid{};
    guid.Data1 = HexField<uint32_t>(text.substr(0, 8));
    guid.Data2 = HexField<uint16_t>(text.substr(9, 4));
    guid.Data3 = HexField<uint16_t>(text.substr(14, 4));
    // Text offsets of the eight Data4 bytes; the step from 21 to 24 skips the dash at 23. In
    // "54C61C94-287D-4DC5-99D5-D38D1A53AE6B" offset 19 gives 0x99 and offset 24 gives 0xD3.
    constexpr size_t BYTE_POSITIONS[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = HexField<uint8_t>(text.substr(BYTE_POSITIONS[i], 2));
    }
    return guid;
}

// Compares the raw bytes, which works because a GUID's fields fill its 16 bytes without padding.
std::string_view GuidName(const Guid& guid) {
    for (const auto& known : KNOWN_GUIDS) {
        if (std::memcmp(&known.guid, &guid, sizeof(Guid)) == 0) {
            return known.name;
        }
    }
    return {};
}

std::string_view StatusName(StatusCode status) {
    return NameOf(STATUS_NAMES, status);
}

std::string_view BootModeName(BootMode mode) {
    return NameOf(BOOT_MODE_NAMES, mode);
}

// The match is exact, case included: "boot_on_s3_resume" gives nullopt.
std::optional<BootMode> BootModeFromName(std::string_view name) {
    for (const auto& [value, known] : BOOT_MODE_NAMES) {
        if (known == name) {
            return value;
        }
    }
    return std::nullopt;
}

// A separator is added whenever the list already has text, which relies on no name being empty.
template <typename Key, size_t N>
std::string NameList(const std::array<std::pair<Key, std::string_view>, N>& table) {
    std::string list;
    for (const auto& [value, name] : table) {
        if (!list.empty()) {
            list += ", ";
        }
        list += name;
    }
    return list;
}

std::string BootModeNameList() {
    return NameList(BOOT_MODE_NAMES);
}

std::string_view ResourceTypeName(uint32_t type) {
    return NameOf(RESOURCE_TYPE_NAMES, type);
}

// An unknown name has to be nullopt and not 0, because 0 is a real type, SYSTEM_MEMORY.
std::optional<uint32_t> ResourceTypeFromName(std::string_view name) {
    for (const auto& [value, known] : RESOURCE_TYPE_NAMES) {
        if (known == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::string ResourceTypeNameList() {
    return NameList(RESOURCE_TYPE_NAMES);
}

} // namespace vboard
