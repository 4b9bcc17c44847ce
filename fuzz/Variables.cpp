// Every UEFI variable the module reads, at every size and with the input's contents, in a whole
// boot: the reads are spread over the main sequence (default store, boot mode, the CPU, ME, PCH
// and memory policies) and the memory-overwrite request.
//
// The input starts with the boot mode and the processor's feature control (the SGX decision reads
// its variables only on some paths), then names variables one after the other: which one, a size
// class (empty, shorter than the module reads, exact, longer, or any size) and the contents. The
// boot must complete with no sanitizer report and no defect; a BootState variable decides the
// boot mode of a full-configuration boot (no configuration changes exactly when it is one byte
// of 0).
//
// The table mirrors the names, vendor GUIDs and read sizes of the module's variables on purpose:
// the sizes only steer the input towards the edges of each read.
#include "FuzzChecks.h"
#include "pi/Guids.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct VariableRead {
    const char16_t* name;
    Guid vendor;
    uint32_t size; // the bytes the module asks for; 0: whatever the variable holds
};

const VariableRead VARIABLES[] = {
    {u"OsProfile", OS_PROFILE_VARIABLE_GUID, 2},
    {u"BootState", BOOT_STATE_VARIABLE_GUID, 1},
    {u"PciePwrMgmt", BOARD_SETUP_VARIABLE_GUID, 1},
    {u"SoftwareGuardTech", BOARD_SETUP_VARIABLE_GUID, 5},
    {u"SgxSwPrmrr", BOARD_SETUP_VARIABLE_GUID, 4},
    {u"EPCSW", EPC_SOFTWARE_VARIABLE_GUID, 4},
    {u"MeOptions", BOARD_SETUP_VARIABLE_GUID, 42},
    {u"MeBiosExtensionSetup", ME_BIOS_EXTENSION_SETUP_VARIABLE_GUID, 26},
    {u"MemoryOverwriteRequestControl", MEMORY_OVERWRITE_REQUEST_VARIABLE_GUID, 0},
    {u"MemoryConfig", MEMORY_CONFIG_VARIABLE_GUID, 0},
    {u"SaPegData", SA_PEG_DATA_VARIABLE_GUID, 0},
    {u"S3MemoryVariable", S3_MEMORY_VARIABLE_GUID, 24},
    {u"VexelTechnologiesOptions", BOARD_SETUP_VARIABLE_GUID, 12},
    {u"MemoryTypeInformation", MEMORY_TYPE_INFORMATION_GUID, 128},
};
constexpr size_t BOOT_STATE = 1;

// Sizes of the variables read at whatever size they have.
constexpr uint32_t ANY_SIZE_LIMIT = 1024;

enum class SizeClass : uint8_t { Empty, Shorter, Exact, Longer, Any, Count };

uint32_t SizeOf(FuzzedDataProvider& input, const VariableRead& read) {
    const uint32_t readSize = read.size != 0 ? read.size : 1;
    switch (static_cast<SizeClass>(
        input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(SizeClass::Count) - 1))) {
    case SizeClass::Empty:
        return 0;
    case SizeClass::Shorter:
        return readSize > 1 ? input.ConsumeIntegralInRange<uint32_t>(1, readSize - 1) : 0;
    case SizeClass::Exact:
        return readSize;
    case SizeClass::Longer:
        return readSize + input.ConsumeIntegralInRange<uint32_t>(1, 16);
    default:
        return input.ConsumeIntegralInRange<uint32_t>(0, ANY_SIZE_LIMIT);
    }
}

// The boot modes that take the module down different paths past the variable reads.
enum class BootPath : uint8_t { FullConfiguration, DefaultSettings, Recovery, S3Resume, Count };

// Feature control (MSR 0x3A) as the SGX decision meets it: unlocked, locked without SGX, locked
// with SGX on, SGX on but unlocked.
constexpr std::array<uint64_t, 4> FEATURE_CONTROL = {0x0, 0x1, 0x40001, 0x40000};

vboard::Scenario Decode(FuzzedDataProvider& input, BootPath* path) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    // No memory module: the memory code's SPD reads are half a boot and read nothing the input
    // changes; it still calls every service the module gives it.
    scenario.memory.spd = std::vector<vboard::SpdModuleScenario>{};
    *path = static_cast<BootPath>(
        input.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(BootPath::Count) - 1));
    switch (*path) {
    case BootPath::DefaultSettings:
        scenario.bootMode = BOOT_WITH_DEFAULT_SETTINGS;
        break;
    case BootPath::Recovery:
        scenario.bootMode = BOOT_IN_RECOVERY_MODE;
        break;
    case BootPath::S3Resume:
        scenario.powerOn.wakeStatus = true;
        scenario.powerOn.sleepType = 5;
        break;
    default:
        break;
    }
    scenario.cpu.msrs[0x3A] =
        FEATURE_CONTROL[input.ConsumeIntegralInRange<size_t>(0, FEATURE_CONTROL.size() - 1)];

    std::array<bool, std::size(VARIABLES)> named{};
    while (input.remaining_bytes() > 0) {
        const size_t which = input.ConsumeIntegralInRange<size_t>(0, std::size(VARIABLES) - 1);
        const VariableRead& read = VARIABLES[which];
        const uint32_t size = SizeOf(input, read);
        std::vector<uint8_t> data = input.ConsumeBytes<uint8_t>(size);
        data.resize(size, 0);
        if (named[which]) {
            continue; // the variable PPI answers with the first of a name
        }
        named[which] = true;
        scenario.variables.push_back(
            {.name = read.name, .guid = read.vendor, .data = std::move(data)});
    }
    return scenario;
}

void CheckBootState(const vboard::Scenario& scenario, const vboard::BootRecord& boot) {
    const auto bootState = std::find_if(
        scenario.variables.begin(), scenario.variables.end(),
        [](const vboard::ScenarioVariable& v) {
            return v.name == VARIABLES[BOOT_STATE].name &&
                   std::equal(reinterpret_cast<const uint8_t*>(&v.guid),
                              reinterpret_cast<const uint8_t*>(&v.guid + 1),
                              reinterpret_cast<const uint8_t*>(&VARIABLES[BOOT_STATE].vendor));
        });
    const bool clean = bootState != scenario.variables.end() && bootState->data.size() == 1 &&
                       bootState->data[0] == 0;
    const BootMode expected =
        clean ? BOOT_ASSUMING_NO_CONFIGURATION_CHANGES : BOOT_WITH_FULL_CONFIGURATION;
    if (boot.bootMode != expected) {
        fuzz::Finding("a full-configuration boot ended in boot mode " +
                      std::to_string(boot.bootMode) + ", its BootState gives " +
                      std::to_string(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    BootPath path;
    const vboard::Scenario scenario = Decode(input, &path);
    const vboard::BootRecord boot = fuzz::BootOnHostChecked(scenario);
    if (path == BootPath::FullConfiguration) {
        CheckBootState(scenario, boot);
    }
    return 0;
}
