// The processor signature (CPUID leaf 1 EAX) as the policies compare it.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

inline constexpr BitField CPU_SIGNATURE_STEPPING{3, 0};
inline constexpr BitField CPU_SIGNATURE_MODEL{7, 4};
inline constexpr BitField CPU_SIGNATURE_FAMILY{11, 8};
inline constexpr BitField CPU_SIGNATURE_EXTENDED_MODEL{19, 16};
inline constexpr BitField CPU_SIGNATURE_EXTENDED_FAMILY{27, 20};

// Family and model, base and extended; the processor type and the bits above it (15-12) do not
// count.
inline constexpr uint32_t CPU_SIGNATURE_FAMILY_MODEL_MASK = static_cast<uint32_t>(
    CPU_SIGNATURE_MODEL.Mask() | CPU_SIGNATURE_FAMILY.Mask() | CPU_SIGNATURE_EXTENDED_MODEL.Mask() |
    CPU_SIGNATURE_EXTENDED_FAMILY.Mask());
static_assert(CPU_SIGNATURE_FAMILY_MODEL_MASK == 0x0FFF0FF0);
inline constexpr uint32_t CPU_SIGNATURE_STEPPING_MASK =
    static_cast<uint32_t>(CPU_SIGNATURE_STEPPING.Mask());
static_assert(CPU_SIGNATURE_STEPPING_MASK == 0x0000000F);

// The full signature: family, model and stepping.
uint32_t GetCpuSignature();
// The signature without its stepping.
uint32_t GetCpuFamilyModel();
uint32_t GetCpuStepping();
