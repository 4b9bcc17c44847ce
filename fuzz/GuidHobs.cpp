// GUID HOBs named with the module's own GUIDs, left in the HOB list by earlier modules at any
// length and with the input's contents, in a whole boot: the module searches the list for its
// platform record, the console record, the TSC frequency and the authenticated default store
// (the conversion after a recovery boot), and builds the others, all over the boot.
//
// The input starts with the boot mode (a recovery boot converts the default store), then names
// HOBs one after the other: which GUID (the module's, or one it never uses), a length class
// (empty, shorter than the record the module reads or builds, exact, longer, or any length) and
// the contents. The boot must complete with no sanitizer report, no defect and within the
// virtual-time bound; after a recovery boot, the normal-format store the module built must hold
// what the first authenticated store HOB, another module's or its own, holds
// (CheckStoreConversion).
//
// The record sizes mirror the module's records on purpose: they only steer the input towards
// the edges of each record.
#include "FuzzChecks.h"
#include "StoreConversionCheck.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct ModuleHob {
    Guid guid;
    uint32_t recordSize;
};

// A GUID no module of this firmware uses.
constexpr Guid FOREIGN_GUID = {
    0x7D1A50C3, 0x2B64, 0x4F0E, {0x9C, 0x21, 0x5E, 0x88, 0x0A, 0x3B, 0xD4, 0x16}};

const ModuleHob HOBS[] = {
    {PLATFORM_INFO_HOB_GUID, 10},
    {CONSOLE_INFO_HOB_GUID, 36},
    {TSC_FREQUENCY_HOB_GUID, 8},
    {AUTHENTICATED_VARIABLE_STORE_GUID, 28}, // its header; variables follow
    {NORMAL_VARIABLE_STORE_GUID, 28},
    {TCO_TIMEOUT_HOB_GUID, 2},
    {ME_CONSTANT_HOB_GUID, 3},
    {MEMORY_TYPE_INFORMATION_GUID, 128},
    {GRAPHICS_PRESENT_HOB_GUID, 1},
    {FOREIGN_GUID, 16},
};

// Keeps a boot's HOB list well inside the room the board leaves for earlier HOBs.
constexpr uint32_t ANY_LENGTH_LIMIT = 4096;
constexpr size_t HOB_LIMIT = 16;

enum class LengthClass : uint8_t { Empty, Shorter, Exact, Longer, Any, Count };

uint32_t LengthOf(FuzzedDataProvider& input, uint32_t record) {
    switch (static_cast<LengthClass>(
        input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(LengthClass::Count) - 1))) {
    case LengthClass::Empty:
        return 0;
    case LengthClass::Shorter:
        return record > 1 ? input.ConsumeIntegralInRange<uint32_t>(1, record - 1) : 0;
    case LengthClass::Exact:
        return record;
    case LengthClass::Longer:
        return record + input.ConsumeIntegralInRange<uint32_t>(1, 64);
    default:
        return input.ConsumeIntegralInRange<uint32_t>(0, ANY_LENGTH_LIMIT);
    }
}

constexpr BootMode BOOT_MODES[] = {BOOT_WITH_FULL_CONFIGURATION, BOOT_IN_RECOVERY_MODE,
                                   BOOT_WITH_DEFAULT_SETTINGS};

vboard::Scenario Decode(FuzzedDataProvider& input) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    // No memory module: the memory code's SPD reads are half a boot and read nothing the input
    // changes; it still calls every service the module gives it.
    scenario.memory.spd = std::vector<vboard::SpdModuleScenario>{};
    scenario.bootMode =
        BOOT_MODES[input.ConsumeIntegralInRange<size_t>(0, std::size(BOOT_MODES) - 1)];
    while (input.remaining_bytes() > 0 && scenario.hobs.size() < HOB_LIMIT) {
        const ModuleHob& hob = HOBS[input.ConsumeIntegralInRange<size_t>(0, std::size(HOBS) - 1)];
        const uint32_t length = LengthOf(input, hob.recordSize);
        std::vector<uint8_t> data = input.ConsumeBytes<uint8_t>(length);
        data.resize(length, 0);
        scenario.hobs.push_back({.guid = hob.guid, .data = std::move(data)});
    }
    return scenario;
}

bool Named(const vboard::HobRecord& hob, const Guid& guid) {
    return hob.type == HOB_TYPE_GUID_EXTENSION && hob.guid &&
           std::memcmp(&*hob.guid, &guid, sizeof(Guid)) == 0;
}

// The conversion reads the first HOB named as the authenticated store; the module's copy is the
// first normal-format store among the HOBs after the earlier modules' (the hand-off HOB, then
// the scenario's in order).
void CheckConversion(const vboard::Scenario& scenario, const vboard::BootRecord& boot) {
    const auto source = std::find_if(boot.hobs.begin(), boot.hobs.end(), [](const auto& hob) {
        return Named(hob, AUTHENTICATED_VARIABLE_STORE_GUID);
    });
    const auto modules =
        boot.hobs.begin() +
        static_cast<std::ptrdiff_t>(std::min(boot.hobs.size(), 1 + scenario.hobs.size()));
    const auto converted = std::find_if(modules, boot.hobs.end(), [](const auto& hob) {
        return Named(hob, NORMAL_VARIABLE_STORE_GUID);
    });
    if (converted == boot.hobs.end()) {
        return; // no store was built, or the one to convert holds no store header
    }
    if (source == boot.hobs.end()) {
        fuzz::Finding("a normal-format store without an authenticated one to convert");
    }
    fuzz::CheckStoreConversion(*source, *converted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const vboard::Scenario scenario = Decode(input);
    const vboard::BootRecord boot = fuzz::BootOnHostChecked(scenario);
    if (scenario.bootMode == BOOT_IN_RECOVERY_MODE) {
        CheckConversion(scenario, boot);
    }
    return 0;
}
