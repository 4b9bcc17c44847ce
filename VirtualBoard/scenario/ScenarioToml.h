// Scenario files: TOML that states how a boot differs from a base scenario (the tool passes
// DefaultScenario()). Keys:
//
//   name = "s3-resume"                 report name; the file's stem when absent
//   [boot]  mode = 0x11 | "BOOT_ON_S3_RESUME"   boot mode at entry: 0..0xFF or a PI name
//   [cpu]   tsc_hz = 2400000000        Hz, 10000000..20000000000 (10 MHz to 20 GHz)
//   [ppis]  pcd = false                whether the PCD PPI is installed
//           external_tuning = true     whether the external tuning PPI is installed (false)
//   [pch]   lan_strap = 0x80000000     sideband port 0xCF offset 0x200
//           spi_0x60 = 0x00007FFF      SPI controller register 0x60
//           pwrm_0x644 = 1             PWRM + 0x644
//   [foundation]                       PEI foundation failure knobs (absent: no failure)
//     fail_allocation = 3              the 3rd AllocatePool call fails (1-based); no effect
//     pool_limit = 4096                bytes of pool handed out in all; no effect (the module
//                                      allocates no pool yet)
//     fail_create_hob = 2              the 2nd CreateHob call fails (1-based)
//   [fru]                              the FRU EEPROM at SMBus address 0x57
//     product = "Pellun ULT"           board product name, at most 63 bytes
//     manufacturer = "Vexel"           board manufacturer, at most 63 bytes
//     raw = "0100000100000000..."      hex, at most 256 bytes, the rest 0xFF; not with the names
//     present = false                  nothing answers at 0x57 (default true)
//   [smbus] stuck_busy = true          the host controller never becomes idle
//   [board]                            the board controller
//     strap = 0x0B                     board configuration byte, 0..255
//     controller_ready = false         the ready bit never sets (default true)
//   [[variable]]                       one UEFI variable; same name and GUID as a base one replaces
//   it
//     name = "BootState"               stored as UTF-16
//     guid = "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"   registry form, braces optional
//     data = "00ff"                    hex, even length, no separators
//     attributes = 7                   optional, default 7
//   [[hob]]                            a GUID HOB in the list before the module runs, in order
//     guid = "...", data = "..."       all of them together must fit in the HOB list
//
// Any unknown key or unfitting value is an error: a scenario never silently means something else.
// So is a quoted key holding a dot ("boot.mode" is not the path boot.mode) and a pad given twice.
#pragma once

#include "scenario/Scenario.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace vboard {

// One line naming the file, the line or key, and what was expected.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `sourceName` names the text in messages and gives the default scenario name.
Scenario ParseScenarioToml(std::string_view text, std::string_view sourceName, Scenario base);
Scenario LoadScenarioToml(const std::filesystem::path& file, Scenario base);

} // namespace vboard
