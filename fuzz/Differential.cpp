// The two backends against each other: each input decoded into a scenario
// (support/ScenarioDecoder.h, without the lengthy waits: a million polls on the emulator take
// many seconds) and booted on the host build and on the module's real XIP image, which must agree
// record for record as the scenario tests require (compare/BootComparison.h). Fails on what
// CheckBoot finds in either boot and on any difference between them, with the comparison's text.
//
// One emulator serves every image boot of the process (ModuleImageGuests): it keeps the
// translated code and is restarted for each boot.
#include "FuzzChecks.h"
#include "ScenarioDecoder.h"
#include "compare/BackendBoot.h"
#include "compare/BootComparison.h"
#include "image/ImageBackend.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vboard::ModuleImageGuests guests(MODULE_IMAGE_DIR);
    const vboard::Scenario scenario =
        fuzz::DecodeScenario(data, size, fuzz::DecodeOptions{.lengthyWaits = false});
    const vboard::Booted host = fuzz::BootOnHostCheckedForComparison(scenario);
    const vboard::Booted image =
        vboard::BootOnGuest(scenario, [](vboard::Bus& bus) -> vboard::Guest& {
            fuzz::PrepareFuzzedBoot(bus);
            return guests.For(bus, vboard::MODULE_XIP_BASES[0]);
        });
    fuzz::CheckBoot(image.record);
    std::string differences;
    for (const std::string& difference : vboard::BootDifferences(image, host)) {
        differences += " [" + difference + "]";
    }
    if (!differences.empty()) {
        fuzz::Finding("the image and host boots differ:" + differences);
    }
    return 0;
}
