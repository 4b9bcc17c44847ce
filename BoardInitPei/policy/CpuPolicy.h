// CpuPolicy: what the processor initialisation code (another module) sets up, in particular
// whether the processor's software guard extensions are enabled and how large the processor
// reserved memory range (PRMRR) holding the enclave page cache must be. Published as
// CpuPolicyPpi; every offset here is read by that module.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

// The safer-mode block: exists only when the processor reports safer-mode extensions and
// GETSEC[CAPABILITIES] reports the chipset's support. Zero-filled but for the fields below.
struct [[gnu::packed]] SmxBlock {
    uint64_t SmxValue0; // SMX_BLOCK_VALUE_0
    uint64_t SmxValue8; // SMX_BLOCK_VALUE_8
    uint8_t Reserved16[64];
    uint32_t SmxWord50; // bit 0 cleared by the update; the other bits stay 0
};
static_assert(sizeof(SmxBlock) == 84);
static_assert(offsetof(SmxBlock, SmxValue0) == 0);
static_assert(offsetof(SmxBlock, SmxValue8) == 8);
static_assert(offsetof(SmxBlock, Reserved16) == 16);
static_assert(offsetof(SmxBlock, SmxWord50) == 0x50);

inline constexpr uint64_t SMX_BLOCK_VALUE_0 = 0x50000;
inline constexpr uint64_t SMX_BLOCK_VALUE_8 = 0xE0000;
inline constexpr BitField SMX_WORD_50_BIT0 = Bit(0);

// The 20-byte record CpuExtension points to: all zeros.
struct [[gnu::packed]] CpuExtensionData {
    uint8_t Reserved[20];
};
static_assert(sizeof(CpuExtensionData) == 20);

struct [[gnu::packed]] CpuExtension {
    uint32_t ExtensionValue0; // 0
    ::CpuExtensionData* ExtensionData;
};
static_assert(sizeof(CpuExtension) == 8);
static_assert(offsetof(CpuExtension, ExtensionValue0) == 0);
static_assert(offsetof(CpuExtension, ExtensionData) == 4);

struct [[gnu::packed]] CpuPolicy {
    uint8_t Revision;
    uint8_t Reserved1[3];
    uint32_t CpuOptions; // CPU_OPTIONS_* below
    uint32_t PrmrrSize;  // bytes; 0 when no supported size fits the decision
    ::SmxBlock* SmxBlock;
    uint16_t FirstSizeField;  // CPU_POLICY_FIRST_SIZE
    uint16_t SecondSizeField; // CPU_POLICY_SECOND_SIZE
    uint8_t Reserved20[8];
    ::CpuExtension* CpuExtension;
    uint8_t Reserved32[4];
};
static_assert(sizeof(CpuPolicy) == 36);
static_assert(offsetof(CpuPolicy, Revision) == 0);
static_assert(offsetof(CpuPolicy, Reserved1) == 1);
static_assert(offsetof(CpuPolicy, CpuOptions) == 4);
static_assert(offsetof(CpuPolicy, PrmrrSize) == 8);
static_assert(offsetof(CpuPolicy, SmxBlock) == 12);
static_assert(offsetof(CpuPolicy, FirstSizeField) == 16);
static_assert(offsetof(CpuPolicy, SecondSizeField) == 18);
static_assert(offsetof(CpuPolicy, Reserved20) == 20);
static_assert(offsetof(CpuPolicy, CpuExtension) == 28);
static_assert(offsetof(CpuPolicy, Reserved32) == 32);

inline constexpr uint8_t CPU_POLICY_REVISION = 12;
inline constexpr uint16_t CPU_POLICY_FIRST_SIZE = 0x4000;
inline constexpr uint16_t CPU_POLICY_SECOND_SIZE = 0x1800;
// The two size fields are written together, as one 32-bit value at offset 16.
inline constexpr uint32_t CPU_POLICY_SIZE_FIELDS =
    static_cast<uint32_t>(CPU_POLICY_SECOND_SIZE) << 16 | CPU_POLICY_FIRST_SIZE;
static_assert(CPU_POLICY_SIZE_FIELDS == 0x18004000);

// CpuOptions. Bits 3 and 6 are set by the defaults and cleared again by the update; bits 0 and
// 2 end clear; bit 4 is clear only on the processor SIGNATURE_WITHOUT_OPTION4.
inline constexpr BitField CPU_OPTIONS_OPTION0 = Bit(0);
inline constexpr BitField CPU_OPTIONS_OPTION2 = Bit(2);
inline constexpr BitField CPU_OPTIONS_OPTION3 = Bit(3);
inline constexpr BitField CPU_OPTIONS_OPTION4 = Bit(4);
inline constexpr BitField CPU_OPTIONS_SGX_ENABLED = Bit(5);
inline constexpr BitField CPU_OPTIONS_OPTION6 = Bit(6);
inline constexpr uint32_t CPU_OPTIONS_DEFAULTS =
    CPU_OPTIONS_OPTION3.Mask() | CPU_OPTIONS_OPTION4.Mask() | CPU_OPTIONS_OPTION6.Mask();
static_assert(CPU_OPTIONS_DEFAULTS == 0x58);

inline constexpr uint32_t SIGNATURE_WITHOUT_OPTION4 = 0x000906E9;

// Allocates the policy (and the safer-mode block where the processor has one) and writes the
// defaults. 0x80000009 when an allocation fails; `*out` is then left as it was.
[[nodiscard]] StatusCode CreateCpuPolicy(CpuPolicy** out);

// Fills the policy: CpuExtension, the options by processor signature, the SGX decision, the
// PMC status bits. 0x80000009 when CpuExtension or its record cannot be allocated; the rest of
// the update is then skipped and the record is still worth installing.
[[nodiscard]] StatusCode UpdateCpuPolicy(CpuPolicy* policy);

// Installs CpuPolicyPpi for `policy` under a descriptor of its own from the pool.
// 0x80000009 when the descriptor cannot be allocated; otherwise the InstallPpi status.
[[nodiscard]] StatusCode InstallCpuPolicy(CpuPolicy* policy);
