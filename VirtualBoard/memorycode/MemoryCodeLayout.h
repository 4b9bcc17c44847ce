// The memory policy and the PCH policy as the memory code reads them: offsets in the records and
// the order of the 44 services of MemoryInitCallbacks. This mirrors the module's interface from
// the outside; it includes none of the module's headers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vboard {

inline constexpr uint32_t POLICY_BLOCK_COUNT = 0x11;   // u8
inline constexpr uint32_t POLICY_BLOCK_OFFSETS = 0x18; // u32[64]
inline constexpr uint32_t POLICY_MAX_BLOCKS = 64;
inline constexpr uint32_t BLOCK_HEADER_SIZE = 6; // Id u16, Revision u16, Size u16

inline constexpr uint16_t BLOCK_PLATFORM = 0;
inline constexpr uint32_t BLOCK0_SPD_ADDRESSES = 0x06; // 4 × u8
inline constexpr uint32_t BLOCK0_MCH_BASE = 0x10;      // u32
inline constexpr uint16_t BLOCK_CALLBACKS = 5;
inline constexpr uint32_t BLOCK5_CALLBACKS = 0x08;  // 44 × u32
inline constexpr uint32_t BLOCK5_DEBUG_HOOK = 0xDC; // u32, the memory code's own function

inline constexpr uint32_t PCH_POLICY_SMBUS_IO_BASE = 0xAC8; // u16

// Where ReportCheckpoint keeps the last code in the memory code's context area.
inline constexpr uint32_t CONTEXT_CHECKPOINT = 0x24C4;
inline constexpr uint32_t CONTEXT_AREA_SIZE = 0x24C8;

// The services in table order (entry i at block 5 + 0x08 + 4 i).
inline constexpr std::array<std::string_view, 44> MEMORY_SERVICES = {
    "IoRead8",
    "IoRead16",
    "IoRead32",
    "IoWrite8",
    "IoWrite16",
    "IoWrite32",
    "MmioRead8",
    "MmioRead16",
    "MmioRead32",
    "MmioRead64",
    "MmioWrite8",
    "MmioWrite16",
    "MmioWrite32",
    "MmioWrite64",
    "SmbusReadByte",
    "SmbusReadWord",
    "SmbusWriteByte",
    "SmbusWriteWord",
    "PciCf8Address",
    "PciExpressOffset",
    "GetRtcTime",
    "GetElapsedMilliseconds",
    "CopyMem",
    "SetMem8",
    "SetMem16",
    "SetMem32",
    "ShiftLeft64",
    "ShiftRight64",
    "Mul64x32",
    "Div64x64Rem",
    "ReadSpd",
    "RandomNumber32",
    "MailboxRead",
    "MailboxWrite",
    "ReturnSecondArgument",
    "ReturnThirdArgument",
    "DebugHook",
    "ReportCheckpoint",
    "DebugPrint",
    "CmosRead",
    "ReadMsr64",
    "WriteMsr64",
    "IoDelay",
    "SetDramResetLevel",
};

} // namespace vboard
