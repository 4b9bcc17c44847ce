// Parsing scenario text in tests of the scenario keys.
#pragma once

#include "scenario/ScenarioToml.h"

#include <string>

namespace vboard {

inline Scenario ParseAs(const std::string& source, const std::string& toml,
                        Scenario base = Scenario{}) {
    return ParseScenarioToml(toml, source, std::move(base));
}

// The one-line error the reader gives for `toml`, or "(accepted)".
inline std::string ErrorOf(const std::string& source, const std::string& toml) {
    try {
        ParseAs(source, toml);
    } catch (const ScenarioError& error) {
        return error.what();
    }
    return "(accepted)";
}

} // namespace vboard
