#include "FuzzChecks.h"

#include "guest/HostGuest.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

void Finding(std::string_view what) {
    std::fprintf(stderr, "boardinit-fuzz finding: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::fflush(stderr);
    std::abort();
}

void PrepareFuzzedBoot(vboard::Bus& bus) {
    bus.SetWatchdogNs(BOOT_VIRTUAL_NS_BOUND);
    bus.trace().SetCapacity(FUZZED_TRACE_RECORDS);
}

void CheckBoot(const vboard::BootRecord& boot, uint64_t boundNs) {
    if (!boot.defects.empty()) {
        std::string all = "the " + boot.backend + " boot has " +
                          std::to_string(boot.defects.size()) + " defect(s):";
        for (const std::string& defect : boot.defects) {
            all += " [" + defect + "]";
        }
        Finding(all);
    }
    if (boot.virtualTimeNs > boundNs) {
        Finding("the " + boot.backend + " boot took " + std::to_string(boot.virtualTimeNs) +
                " ns of virtual time, above the bound of " + std::to_string(boundNs) + " ns");
    }
    const bool entryReturned = boot.entryTime && boot.entryTime->endNs;
    if (!entryReturned && !boot.reset) {
        Finding("the " + boot.backend +
                " boot ended before the entry point returned, without a platform reset");
    }
}

vboard::Booted BootOnHostChecked(const vboard::Scenario& scenario, const vboard::PowerOn& powerOn) {
    vboard::Booted booted = vboard::BootWith(
        scenario,
        [](vboard::Bus& bus) {
            PrepareFuzzedBoot(bus);
            return vboard::MakeHostGuest();
        },
        powerOn);
    CheckBoot(booted.record);
    return booted;
}

} // namespace fuzz
