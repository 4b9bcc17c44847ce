// Whether the software guard extensions are enabled and how large the processor reserved
// memory range (PRMRR) holding the enclave page cache is: the set-up variables against what the
// processor supports and what its feature-control MSR has already locked in.
#pragma once

#include "core/BitField.h"
#include "pi/PiPpi.h"
#include "policy/CpuPolicy.h"

// Feature control: once locked, its SGX enable cannot change until the next platform reset.
inline constexpr uint32_t MSR_FEATURE_CONTROL = 0x3A;
inline constexpr BitField FEATURE_CONTROL_LOCK = Bit(0);
inline constexpr BitField FEATURE_CONTROL_SGX_ENABLE = Bit(18);
inline constexpr uint32_t MSR_MTRR_CAPABILITIES = 0xFE;
inline constexpr BitField MTRR_CAPABILITIES_PRMRR = Bit(12);
// Bit n set: a PRMRR of 2^n MB is supported.
inline constexpr uint32_t MSR_PRMRR_VALID_CONFIG = 0x1FB;
inline constexpr uint8_t PRMRR_VALID_CONFIG_UNIT_SHIFT = 20;

inline constexpr uint32_t SGX_DEFAULT_PRMRR_SIZE = 0x8000000; // 128 MB
inline constexpr uint32_t MIN_PRMRR_SIZE = 0x100000;          // 1 MB
inline constexpr uint32_t SGX_RESET_TYPE = 4;

// "SoftwareGuardTech" byte 1.
inline constexpr uint8_t SGX_MODE_OFF = 0;
inline constexpr uint8_t SGX_MODE_SOFTWARE_CONTROLLED = 2;
inline constexpr uint32_t SGX_SETUP_SIZE = 5;
inline constexpr uint32_t SGX_SETUP_MODE_BYTE = 1;

// Sets CpuOptions' SGX bit and PrmrrSize. `variables` may be null: every variable then counts
// as unreadable. Asks for a platform reset where the decision contradicts a locked MSR.
void DecideSgx(const ReadOnlyVariable2Ppi* variables, CpuPolicy* policy);

// The smallest supported PRMRR size of at least `request` bytes, or 0 when there is none.
uint32_t RoundPrmrrSize(uint32_t request);

// Asks the reset-request PPI for a reset of SGX_RESET_TYPE; nothing when no module provides it.
void RequestSgxReset();
