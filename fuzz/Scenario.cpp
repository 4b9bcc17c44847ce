// The whole scenario: each input decoded into a scenario (support/ScenarioDecoder.h) and booted
// on the host backend. Fails on a sanitizer report and on what CheckBoot finds.
#include "FuzzChecks.h"
#include "ScenarioDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BootOnHostChecked(fuzz::DecodeScenario(data, size));
    return 0;
}
