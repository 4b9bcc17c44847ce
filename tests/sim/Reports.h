// What the report tests share: a whole boot on the module's host build, the text report of a boot
// and the check that it holds a line, and the JSON report as the tool writes it.
#pragma once

#include "Board.h"
#include "JsonReport.h"
#include "TextReport.h"
#include "guest/HostGuest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

namespace sim {

inline vboard::BootRecord HostBoot(vboard::Scenario scenario) {
    vboard::Board board(std::move(scenario));
    const auto guest = vboard::MakeHostGuest();
    return board.Boot(*guest);
}

inline std::string ReportText(const vboard::BootRecord& boot) {
    std::ostringstream text;
    WriteTextReport(text, boot);
    return text.str();
}

// The report must contain `line` as a whole line, spacing included.
inline void ExpectLine(const std::string& report, const std::string& line) {
    EXPECT_NE(("\n" + report).find("\n" + line + "\n"), std::string::npos) << "missing line:\n"
                                                                           << line << "\nin:\n"
                                                                           << report;
}

// The JSON report as written, parsed back.
inline nlohmann::json ReportJson(const vboard::BootRecord& boot) {
    std::ostringstream text;
    WriteJsonReport(text, boot);
    return nlohmann::json::parse(text.str());
}

} // namespace sim
