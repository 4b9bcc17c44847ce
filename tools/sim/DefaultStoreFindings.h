// What the report says about the default variable store: the profile the board's identity and
// OsProfile select, the default store HOB and its variables, and the normal-format copy made on
// permanent memory. The default store HOB is the first GUID HOB named as an authenticated or a
// normal-format store; the copy is a normal-format one after an authenticated default store. A
// store of any other signature shows in the HOB list only.
#pragma once

#include "BootRecord.h"
#include "firmware-volume/DefaultsFile.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

struct DefaultStoreFindings {
    // BoardId, or for board 0x20 the profile of OsProfile 1, 2 or 3 (0x70 to 0x72); null without
    // a PlatformInfoHob.
    std::optional<uint16_t> profileId;
    std::optional<std::vector<uint8_t>> hob; // the default store HOB's data
    std::vector<vboard::StoreVariable> variables;
    std::optional<std::vector<uint8_t>> convertedHob;
    std::optional<std::vector<vboard::StoreVariable>> converted;
};

DefaultStoreFindings FindDefaultStore(const vboard::BootRecord& boot);

// A variable name as UTF-8.
std::string VariableNameText(const std::u16string& name);

} // namespace sim
