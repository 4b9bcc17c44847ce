// The defaults file's contents (DefaultVariableDataFile in the board's flash, after its 24-byte
// file header) into the default variable store: LoadDefaultVariableStore on a board powered on
// for the file, on a default-settings or a recovery boot, for a board id (board 0x20 with its
// OsProfile), then permanent memory, which runs the conversion to the normal format when the
// store step registered it.
//
// Besides the sanitizers and the board's defects: a success leaves exactly one store HOB the
// searches find, a failure none; a store HOB never claims more than its HOB holds; and the
// normal-format copy holds exactly the authenticated store's variables in state 0x3F
// (CheckStoreConversion).
#include "BootSession.h"
#include "FuzzChecks.h"
#include "StoreConversionCheck.h"
#include "bootmode/DefaultVariableStore.h"
#include "core/HobHelpers.h"
#include "core/VariableRead.h"
#include "identification/PlatformInfo.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// The boards detection publishes, and board 0x20, whose profile OsProfile picks.
constexpr std::array<uint16_t, 7> BOARD_IDS = {0x42, 0x54, 0x55, 0x56, 0x57, 0x58, 0x20};

bool Named(const vboard::HobRecord& hob, const Guid& guid) {
    return hob.guid && std::memcmp(&*hob.guid, &guid, sizeof(Guid)) == 0;
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

void Check(StatusCode status, bool recovery, const std::vector<vboard::HobRecord>& hobs,
           size_t firstNew) {
    if (status != STATUS_SUCCESS && status != STATUS_NOT_FOUND &&
        status != STATUS_OUT_OF_RESOURCES) {
        fuzz::Finding("LoadDefaultVariableStore returned " + Hex(status));
    }
    std::vector<const vboard::HobRecord*> created;
    for (size_t i = firstNew; i < hobs.size(); ++i) {
        if (hobs[i].type == HOB_TYPE_GUID_EXTENSION) {
            created.push_back(&hobs[i]);
        }
    }
    if (status != STATUS_SUCCESS) {
        if (!created.empty()) {
            fuzz::Finding("a store step that returned " + Hex(status) + " left a GUID HOB");
        }
        return;
    }
    if (created.empty()) {
        fuzz::Finding("a store step that succeeded left no store HOB");
    }
    const vboard::HobRecord& store = *created.front();
    if (store.data.size() < 28 || Get32(store.data, 16) > store.data.size()) {
        fuzz::Finding("the store HOB's Size claims more than its " +
                      std::to_string(store.data.size()) + " bytes");
    }
    // The conversion is registered for the store's Signature as the HOB holds it (a delta may
    // rewrite it) and reads the HOB of that name: both must be the authenticated store's.
    const bool converts =
        recovery && Named(store, AUTHENTICATED_VARIABLE_STORE_GUID) &&
        std::memcmp(store.data.data(), &AUTHENTICATED_VARIABLE_STORE_GUID, sizeof(Guid)) == 0;
    if (created.size() != (converts ? 2u : 1u)) {
        fuzz::Finding("the store step and the conversion left " + std::to_string(created.size()) +
                      " GUID HOBs; " + (converts ? "two" : "one") + " expected");
    }
    if (converts) {
        if (!Named(*created[1], NORMAL_VARIABLE_STORE_GUID)) {
            fuzz::Finding("the conversion's HOB is not named as a normal-format store");
        }
        fuzz::CheckStoreConversion(store, *created[1]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool recovery = input.ConsumeBool();
    const uint16_t boardId =
        BOARD_IDS[input.ConsumeIntegralInRange<size_t>(0, BOARD_IDS.size() - 1)];
    const uint8_t osProfile = input.ConsumeIntegralInRange<uint8_t>(0, 3);

    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.bootMode = recovery ? BOOT_IN_RECOVERY_MODE : BOOT_WITH_DEFAULT_SETTINGS;
    scenario.defaults.raw = input.ConsumeRemainingBytes<uint8_t>();
    scenario.memory.resources.clear();
    if (boardId == 0x20) {
        scenario.variables.push_back(
            {.name = u"OsProfile", .guid = OS_PROFILE_VARIABLE_GUID, .data = {osProfile, 0}});
    }
    vboard::ReusableBoard& host = fuzz::HostBoard();
    auto session = host.Reset(std::move(scenario)).PowerOn(host.guest());

    vboard::DefectLog hobDefects;
    size_t firstNew = 0;
    StatusCode status = STATUS_SUCCESS;
    try {
        PlatformInfo record{};
        record.Revision = 1;
        record.PlatformFlavor = 1;
        record.BoardId = boardId;
        record.Reserved7 = 1;
        record.BoardSku = 1;
        if (BuildGuidDataHob(&PLATFORM_INFO_HOB_GUID, &record, sizeof(record)) == nullptr) {
            fuzz::Finding("the platform record's HOB could not be built");
        }
        firstNew = session->foundation().hobs().Decode(hobDefects).size();
        (void)session->InstallVariablePpi(); // no notification of the module's is registered
        status = LoadDefaultVariableStore(LocateReadOnlyVariablePpi());
        (void)session->InstallPermanentMemory();
    } catch (const std::exception& ending) {
        fuzz::Finding(std::string("the default store ended the boot: ") + ending.what());
    }
    const std::vector<vboard::HobRecord> hobs = session->foundation().hobs().Decode(hobDefects);
    if (!session->foundation().defects().Messages().empty()) {
        fuzz::Finding("defect: " + session->foundation().defects().Messages().front());
    }
    if (!hobDefects.Messages().empty()) {
        fuzz::Finding("HOB list defect: " + hobDefects.Messages().front());
    }
    session.reset();
    host.PowerOff();
    Check(status, recovery, hobs, firstNew);
    return 0;
}
