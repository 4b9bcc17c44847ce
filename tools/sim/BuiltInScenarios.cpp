// Mirrors the module's identification inputs: the product names of the FRU name table and the
// strap cases of console selection are written down again here, on the board's side, so that a
// name the module stops recognising shows as a board the matrix boots as unknown.
#include "BuiltInScenarios.h"

#include "pi/Guids.h"
#include "pi/PiTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sim {
namespace {

using vboard::CapsuleState;
using vboard::Scenario;

// The board area product names the boards carry, and one the module must not know.
constexpr const char* BOARD_NAMES[] = {"mini Pellun ULT", "Pellun ULT",  "Pellun A0",
                                       "Pellun X0",       "OsterValley", "Pellun UL"};

// The board configuration bytes of console selection: the default (no console bits), the Super
// I/O's port, the two board-controller consoles.
constexpr uint8_t STRAPS[] = {0x00, 0x40, 0x0B, 0x05};

// What boot-mode determination reads at power-on.
struct BootPath {
    const char* name;
    BootMode atEntry = BOOT_WITH_FULL_CONFIGURATION;
    bool wake = false;
    uint8_t sleepType = 0; // PM1 control SLP_TYP
    bool powerFailure = false;
    bool rtcPowerLost = false;
    CapsuleState capsule = CapsuleState::Absent;
    std::optional<uint8_t> bootState = std::nullopt; // none: no BootState variable
    bool intrusion = false;
};

const BootPath BOOT_PATHS[] = {
    {.name = "clean-state", .bootState = 0},
    {.name = "unfinished-last-boot", .bootState = 1},
    {.name = "no-boot-state"},
    {.name = "intrusion", .bootState = 0, .intrusion = true},
    {.name = "pending-capsule", .capsule = CapsuleState::Pending, .bootState = 0},
    {.name = "capsule-ppi-without-capsule", .capsule = CapsuleState::NoCapsule, .bootState = 0},
    {.name = "minimal-configuration-capsule",
     .atEntry = BOOT_WITH_MINIMAL_CONFIGURATION,
     .capsule = CapsuleState::Pending},
    {.name = "s3-wake", .wake = true, .sleepType = 5, .bootState = 0},
    {.name = "s3-wake-capsule", .wake = true, .sleepType = 5, .capsule = CapsuleState::Pending},
    {.name = "s4-wake", .wake = true, .sleepType = 6, .bootState = 0},
    {.name = "s5-wake", .wake = true, .sleepType = 7, .bootState = 0, .intrusion = true},
    {.name = "power-failure-s3",
     .wake = true,
     .sleepType = 5,
     .powerFailure = true,
     .bootState = 0},
    {.name = "rtc-power-lost",
     .wake = true,
     .sleepType = 5,
     .rtcPowerLost = true,
     .capsule = CapsuleState::Pending,
     .bootState = 0},
    {.name = "sleep-type-1",
     .atEntry = BOOT_ON_S4_RESUME,
     .wake = true,
     .sleepType = 1,
     .bootState = 0},
    {.name = "foundation-s3", .atEntry = BOOT_ON_S3_RESUME},
    {.name = "recovery",
     .atEntry = BOOT_IN_RECOVERY_MODE,
     .capsule = CapsuleState::Pending,
     .bootState = 0},
    {.name = "manufacturing",
     .atEntry = BOOT_WITH_MFG_MODE_SETTINGS,
     .capsule = CapsuleState::Pending,
     .bootState = 0},
};

// The LPC device ids of the two PCH series the board models: the full and the compact one.
struct PchSeries {
    const char* name;
    uint16_t lpcDeviceId;
};
constexpr PchSeries PCH_SERIES[] = {{"full", 0xA143}, {"compact", 0x9D43}};

Scenario Named(std::string name, const std::function<void(Scenario&)>& change) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.name = std::move(name);
    change(scenario);
    return scenario;
}

std::string HexByte(uint8_t value) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    return std::string("0x") + DIGITS[value >> 4] + DIGITS[value & 0xF];
}

} // namespace

std::vector<Scenario> BuiltInScenarios() {
    std::vector<Scenario> scenarios;
    for (const char* product : BOARD_NAMES) {
        scenarios.push_back(Named(std::string("board:") + product,
                                  [product](Scenario& s) { s.fru.product = product; }));
    }
    for (const uint8_t strap : STRAPS) {
        scenarios.push_back(Named("strap:" + HexByte(strap),
                                  [strap](Scenario& s) { s.boardController.strap = strap; }));
    }
    for (const BootPath& path : BOOT_PATHS) {
        scenarios.push_back(Named(std::string("boot:") + path.name, [&path](Scenario& s) {
            s.bootMode = path.atEntry;
            s.powerOn = {.wakeStatus = path.wake,
                         .sleepType = path.sleepType,
                         .powerFailure = path.powerFailure,
                         .rtcPowerLost = path.rtcPowerLost,
                         .intrusion = path.intrusion};
            s.capsule = path.capsule;
            if (path.bootState) {
                s.variables.push_back(
                    {u"BootState", BOOT_STATE_VARIABLE_GUID, 7, {*path.bootState}});
            }
        }));
    }
    for (const PchSeries& series : PCH_SERIES) {
        scenarios.push_back(Named(std::string("pch:") + series.name,
                                  [&series](Scenario& s) { s.lpcDeviceId = series.lpcDeviceId; }));
    }
    return scenarios;
}

} // namespace sim
