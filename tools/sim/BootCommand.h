// `boardinit-sim boot`: one boot of the module for a scenario, reported as text or JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace sim {

// Exit statuses of the tool.
inline constexpr int EXIT_BOOT_COMPLETED = 0; // a recorded platform reset included
inline constexpr int EXIT_INTERNAL_ERROR = 1;
inline constexpr int EXIT_BAD_INPUT = 2; // arguments, scenario file, trace or page file
inline constexpr int EXIT_BOOT_DEFECTS = 3;

struct BootOptions {
    std::string scenarioFile; // empty: the built-in default scenario
    bool json = false;
    std::string traceFile; // empty: no trace file
    std::string htmlFile;  // empty: no page
    std::string backend = "image";
    // Which XIP copy the image backend runs; nothing: the first of MODULE_XIP_BASES.
    std::optional<uint32_t> imageBase;
    std::string imageDir; // empty: build/image beside the tool's bin/
    // A firmware volume to find the module in (image backend); empty: the plain XIP copy.
    std::string volumeFile;
};

// Reports to `out`, and bad input as one line to `err`. Internal errors propagate.
int RunBoot(const BootOptions& options, std::ostream& out, std::ostream& err);

// The build's outputs: build/image beside the tool's build/bin.
std::string DefaultImageDir();

// "boardinit-sim: <message>" on one line, whatever the message quotes.
void WriteErrorLine(std::ostream& err, std::string_view message);

} // namespace sim
