// The default scenario, then every example scenario of the repository in file-name order.
#pragma once

#include "scenario/Scenario.h"
#include "scenario/ScenarioToml.h"

#include <algorithm>
#include <filesystem>
#include <vector>

inline std::vector<vboard::Scenario> ExampleScenarios() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SCENARIO_DIR)) {
        if (entry.path().extension() == ".toml") {
            files.push_back(entry.path());
        }
    }
    // directory_iterator gives no fixed order, so sorting keeps each scenario's index the same
    // from run to run.
    std::ranges::sort(files);
    std::vector<vboard::Scenario> scenarios{vboard::DefaultScenario()};
    for (const auto& file : files) {
        // Each file is applied to a new default scenario, so settings from one never carry into
        // the next.
        scenarios.push_back(vboard::LoadScenarioToml(file, vboard::DefaultScenario()));
    }
    return scenarios;
}
