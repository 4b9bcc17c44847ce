// MePolicy: the ME features the management-engine code (another module) enables and its two
// timer values, filled from the "MeOptions" and "MeBiosExtensionSetup" variables. Published as
// MePolicyPpi; every offset here is read by that module.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

struct [[gnu::packed]] MePolicy {
    uint8_t Revision;
    uint8_t MeFlags; // ME_FLAGS_* below; bits 6-7 stay 0
    uint16_t Reserved2;
    uint16_t MeTimeout0; // ME_TIMEOUT_TABLE["MeOptions" byte 12]
    uint16_t MeTimeout1; // ME_TIMEOUT_TABLE["MeOptions" byte 13]
};
static_assert(sizeof(MePolicy) == 8);
static_assert(offsetof(MePolicy, Revision) == 0);
static_assert(offsetof(MePolicy, MeFlags) == 1);
static_assert(offsetof(MePolicy, Reserved2) == 2);
static_assert(offsetof(MePolicy, MeTimeout0) == 4);
static_assert(offsetof(MePolicy, MeTimeout1) == 6);

// Each flag named after the variable byte whose bit 0 it copies.
inline constexpr BitField ME_FLAGS_OPTIONS_BYTE6 = Bit(0);
inline constexpr BitField ME_FLAGS_OPTIONS_BYTE11 = Bit(1);
inline constexpr BitField ME_FLAGS_OPTIONS_BYTE10 = Bit(2);
inline constexpr BitField ME_FLAGS_EXTENSION_BYTE8 = Bit(3);
inline constexpr BitField ME_FLAGS_OPTIONS_BYTE2 = Bit(4);
inline constexpr BitField ME_FLAGS_EXTENSION_BYTE10 = Bit(5);

// The header the installing sequence writes before UpdateMePolicy fills the rest.
inline constexpr uint8_t ME_POLICY_REVISION = 2;
inline constexpr uint8_t ME_FLAGS_INITIAL =
    ME_FLAGS_OPTIONS_BYTE10.Mask() | ME_FLAGS_OPTIONS_BYTE2.Mask();
static_assert(ME_FLAGS_INITIAL == 0x14);

// The timer value a selector byte of "MeOptions" picks; any selector past the table gives 0.
inline constexpr uint16_t ME_TIMEOUT_TABLE[] = {300, 600, 900, 1200, 1500};

// The 12 bytes of MeConstantHob, copied from the module's read-only data on every boot.
struct [[gnu::packed]] MeConstantHobData {
    uint32_t Value0;
    uint32_t Value1;
    uint32_t Value2;
};
static_assert(sizeof(MeConstantHobData) == 12);
static_assert(offsetof(MeConstantHobData, Value0) == 0);
static_assert(offsetof(MeConstantHobData, Value1) == 4);
static_assert(offsetof(MeConstantHobData, Value2) == 8);

inline constexpr MeConstantHobData ME_CONSTANT_HOB_DATA = {0x45, 0x31, 0x32};

// Fills `policy` from the two variables and builds MeConstantHob. Returns the status of the
// "MeBiosExtensionSetup" read, or success when the variable PPI is missing (then nothing is
// read, written or built).
[[nodiscard]] StatusCode UpdateMePolicy(MePolicy* policy);
