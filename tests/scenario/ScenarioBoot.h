// Whole boots of a scenario on one backend, with the trace kept for inspection. A boot on the
// image backend is also booted on the host build and the two must agree: every whole-boot test
// that runs on the image is a differential test as well.
#pragma once

#include "scenario/SameBoot.h"

#include <stdexcept>
#include <string>
#include <vector>

using ScenarioBoot = Booted;

inline ScenarioBoot BootScenario(const std::string& backend, const vboard::Scenario& scenario,
                                 const PowerOn& powerOn = {}) {
    if (backend == "host") {
        return BootOnHost(scenario, powerOn);
    }
    if (backend == "image") {
        Booted image = BootOnImage(scenario, vboard::MODULE_XIP_BASES[0], powerOn);
        ExpectSameBoot(image, BootOnHost(scenario, powerOn));
        return image;
    }
    throw std::invalid_argument("no backend " + backend);
}

// The backends every whole-boot test runs on.
inline const std::vector<std::string> BACKENDS = {"host", "image"};
