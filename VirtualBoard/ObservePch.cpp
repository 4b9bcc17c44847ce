/*
 * Sets what the boot was given beside what it left behind: the mode, power-on state, capsule and
 * BootState variable come from the scenario, the capsule checks from the other modules, and the
 * status bits and ME functions from the models.
 */
#include "ObservePch.h"

#include "pi/Guids.h"

#include <cstring>

namespace vboard {

namespace {

// Name and GUID must both match. nullopt means no such variable, which differs from one with empty
// data.
std::optional<std::vector<uint8_t>> BootStateOf(const Scenario& scenario) {
    for (const ScenarioVariable& variable : scenario.variables) {
        if (variable.name == u"BootState" &&
            std::memcmp(&variable.guid, &BOOT_STATE_VARIABLE_GUID, sizeof(Guid)) == 0) {
            return variable.data;
        }
    }
    return std::nullopt;
}

} // namespace

PchObservations ObservePch(BoardModels& models, const Scenario& scenario, OtherModules& modules) {
    PchObservations observed;
    observed.identity = models.pchIdentity();
    observed.modeAtEntry = scenario.bootMode;
    observed.powerOn = scenario.powerOn;
    observed.tcoSecondTimeout = scenario.pch.tcoSecondTimeout;
    observed.capsule = scenario.capsule;
    observed.capsuleChecks = modules.capsule().Checks();
    observed.bootState = BootStateOf(scenario);
    // Reads the bit as it stands now, so a wake status cleared during the boot gives false.
    observed.wakeStatusAtEnd =
        (models.acpi().Registers().Get(PM1_STATUS, 16) & PM1_WAKE_STATUS) != 0;
    observed.intrusionAtEnd =
        (models.tco().Registers().Get(TCO2_STATUS, 16) & TCO2_STATUS_INTRUSION) != 0;
    for (uint8_t function = 0; function < ME_FUNCTION_COUNT; ++function) {
        MeFunctionRecord me{function, models.me().Present(function), models.me().Hidden(function),
                            std::nullopt};
        // An absent or non-HECI function keeps nullopt, meaning that idle does not apply rather
        // than that it is false.
        if (me.present && IsHeciFunction(function)) {
            me.idle = models.heci(function).Registers().IdleRequested();
        }
        observed.meFunctions.push_back(me);
    }
    return observed;
}

} // namespace vboard
