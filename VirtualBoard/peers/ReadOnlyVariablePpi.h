// EFI_PEI_READ_ONLY_VARIABLE2_PPI of the variable module, backed by the scenario's variables.
// Enumeration (NextVariableName) is not offered: it answers "unsupported".
#pragma once

#include "foundation/PeiFoundation.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

class ReadOnlyVariablePpi {
public:
    ReadOnlyVariablePpi(PeiFoundation& foundation, std::vector<ScenarioVariable> variables);

    uint32_t List() const { return list_; }
    uint32_t Interface() const { return interface_; }

private:
    // GetVariable(this, name, vendor GUID, attributes out or null, in/out data size, data).
    uint64_t GetVariable(ServiceArgs args);
    // The NUL-terminated UTF-16 name at `address`; nothing when no NUL comes within reason.
    std::optional<std::u16string> ReadName(uint32_t address) const;

    PeiFoundation& foundation_;
    std::vector<ScenarioVariable> variables_;
    uint32_t interface_ = 0;
    uint32_t list_ = 0;
};

} // namespace vboard
