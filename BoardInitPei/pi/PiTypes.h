// Basic PI types shared by the module and the virtual board: status codes, GUIDs, boot modes.
// Freestanding: included by the IA-32 image build and by the i686 host programs alike. The C
// headers are the compilers' own freestanding ones; the image target has no C++ library.
#pragma once

#include <stddef.h>
#include <stdint.h>

using StatusCode = uint32_t;

inline constexpr StatusCode STATUS_SUCCESS = 0x00000000;
inline constexpr StatusCode STATUS_INVALID_PARAMETER = 0x80000002;
inline constexpr StatusCode STATUS_UNSUPPORTED = 0x80000003;
inline constexpr StatusCode STATUS_BUFFER_TOO_SMALL = 0x80000005;
inline constexpr StatusCode STATUS_DEVICE_ERROR = 0x80000007;
inline constexpr StatusCode STATUS_OUT_OF_RESOURCES = 0x80000009;
inline constexpr StatusCode STATUS_NOT_FOUND = 0x8000000E;
inline constexpr StatusCode STATUS_TIMEOUT = 0x80000012;
inline constexpr StatusCode STATUS_CRC_ERROR = 0x8000001B;

constexpr bool StatusIsError(StatusCode status) {
    return (status & 0x80000000u) != 0;
}

struct Guid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(Guid) == 16);
static_assert(offsetof(Guid, Data2) == 4 && offsetof(Guid, Data3) == 6 &&
              offsetof(Guid, Data4) == 8);

using BootMode = uint32_t;

inline constexpr BootMode BOOT_WITH_FULL_CONFIGURATION = 0x00;
inline constexpr BootMode BOOT_WITH_MINIMAL_CONFIGURATION = 0x01;
inline constexpr BootMode BOOT_ASSUMING_NO_CONFIGURATION_CHANGES = 0x02;
inline constexpr BootMode BOOT_WITH_FULL_CONFIGURATION_PLUS_DIAGNOSTICS = 0x03;
inline constexpr BootMode BOOT_WITH_DEFAULT_SETTINGS = 0x04;
inline constexpr BootMode BOOT_ON_S4_RESUME = 0x05;
inline constexpr BootMode BOOT_ON_S5_RESUME = 0x06;
inline constexpr BootMode BOOT_WITH_MFG_MODE_SETTINGS = 0x07;
inline constexpr BootMode BOOT_ON_S2_RESUME = 0x10;
inline constexpr BootMode BOOT_ON_S3_RESUME = 0x11;
inline constexpr BootMode BOOT_ON_FLASH_UPDATE = 0x12;
inline constexpr BootMode BOOT_IN_RECOVERY_MODE = 0x20;

// The module and the host programs are both 32-bit: every pointer in a record that crosses
// between modules is 4 bytes wide.
static_assert(sizeof(void*) == 4, "BoardInitPei and its host programs are IA-32 only");
