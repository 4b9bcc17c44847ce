// A scenario: everything about the virtual board and the rest of the firmware that a boot
// depends on. The tool reads it from TOML; DefaultScenario() is the board booted without a file.
#pragma once

#include "pi/PiTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct ScenarioVariable {
    std::u16string name;
    Guid guid{};
    uint32_t attributes = 0x7; // non-volatile, boot-service and runtime access
    std::vector<uint8_t> data;
};

struct ScenarioHob {
    Guid guid{};
    std::vector<uint8_t> data;
};

// Failure knobs of the PEI foundation, for exercising the module's error paths.
struct FoundationFaults {
    std::optional<uint32_t> failAllocation; // the Nth AllocatePool call (1-based) fails
    std::optional<uint32_t> poolLimit;      // bytes of pool the foundation hands out in all
    std::optional<uint32_t> failCreateHob;  // the Nth CreateHob call (1-based) fails
};

// The FRU EEPROM at SMBus address 0x57: built from the board area's two names with a valid IPMI
// FRU layout, or given byte for byte.
struct FruScenario {
    bool present = true; // absent: nothing acknowledges address 0x57
    std::string product = "mini Pellun ULT";
    std::string manufacturer = "Vexel";
    // The EEPROM's contents from offset 0 (at most 256 bytes, the rest erased to 0xFF); replaces
    // the two names.
    std::optional<std::vector<uint8_t>> raw;
};

struct BoardControllerScenario {
    uint8_t strap = 0; // the board configuration byte (window page 0x0C, port 0x982)
    bool ready = true; // whether the ready bit (page 0, port 0x904 bit 2) ever sets
};

struct Scenario {
    std::string name = "default";
    BootMode bootMode = BOOT_WITH_FULL_CONFIGURATION; // what the foundation reports at entry
    uint64_t tscHz = 2'400'000'000;
    std::vector<ScenarioVariable> variables;
    std::vector<ScenarioHob> hobs;
    bool pcdPpi = true;
    FoundationFaults faults;

    // PCH identity (LPC device id and revision).
    uint16_t lpcDeviceId = 0xA143;
    uint8_t lpcRevisionId = 0x31;
    // The power management controller (device 31 function 2) answers; absent, it reads all ones.
    bool pmcPresent = true;
    // The SMBus function (device 31 function 4, also holding the TCO base) answers.
    bool smbusFunctionPresent = true;
    // The SMBus host controller never becomes idle.
    bool smbusStuckBusy = false;
    // The board's FRU EEPROM (read by board identification).
    FruScenario fru;
    // The board controller's strap window.
    BoardControllerScenario boardController;
};

// The board that boots when no scenario file is given: a "mini Pellun ULT" on a series-1 PCH.
Scenario DefaultScenario();

} // namespace vboard
