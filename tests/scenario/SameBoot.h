// Booting one scenario on a backend, and expecting two boots to agree as the two backends must
// (compare/BootComparison.h says how addresses are normalised).
#pragma once

#include "MemoryMap.h"
#include "compare/BackendBoot.h"
#include "compare/BootComparison.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"
#include "memory/MemoryPolicy.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using vboard::Booted;
using vboard::BootOnHost;
using vboard::BootWith;
using vboard::GuestMaker;
using vboard::PowerOn;

inline Booted BootOnImage(const vboard::Scenario& scenario, uint32_t base,
                          const PowerOn& powerOn = {}) {
    return vboard::BootOnImageIn(scenario, MODULE_IMAGE_DIR, base, powerOn);
}

inline void ExpectSameBoot(const Booted& image, const Booted& host) {
    for (const std::string& difference : vboard::BootDifferences(image, host)) {
        ADD_FAILURE() << "the backends differ: " << difference;
    }
}
