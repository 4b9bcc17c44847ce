// The processor signature (CPUID leaf 1 EAX) as the policies compare it.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t CPU_SIGNATURE_FAMILY_MODEL_MASK = 0x0FFF0FF0;
inline constexpr uint32_t CPU_SIGNATURE_STEPPING_MASK = 0x0000000F;

// The full signature: family, model and stepping.
uint32_t GetCpuSignature();
// The signature without its stepping.
uint32_t GetCpuFamilyModel();
uint32_t GetCpuStepping();
