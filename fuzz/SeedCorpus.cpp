// boardinit-seed-corpus: the seed inputs of the scenario and differential targets, one per
// scenario file, as the decoder (support/ScenarioDecoder.h) reads them back.
//
//   boardinit-seed-corpus [--short-waits] [--check] OUT_DIR SCENARIO.toml...
//
// Writes OUT_DIR/<scenario stem> for each file (the scenario on top of the default board, as the
// tool reads it). --short-waits leaves out the knobs of lengthy waits (the differential target's
// decoding). --check writes nothing and fails when a file in OUT_DIR differs from what it would
// write, so the committed seeds follow the decoder's layout. Either way each scenario must decode
// back from its input unchanged.
#include "ScenarioDecoder.h"
#include "compare/BootComparison.h"
#include "scenario/ScenarioToml.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    fuzz::DecodeOptions options;
    bool check = false;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--short-waits") {
            options.lengthyWaits = false;
        } else if (argument == "--check") {
            check = true;
        } else {
            arguments.emplace_back(argument);
        }
    }
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s [--short-waits] [--check] OUT_DIR SCENARIO.toml...\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path out = arguments.front();
    int stale = 0;
    try {
        std::filesystem::create_directories(out);
        for (size_t i = 1; i < arguments.size(); ++i) {
            const std::filesystem::path file = arguments[i];
            const vboard::Scenario scenario =
                vboard::LoadScenarioToml(file, vboard::DefaultScenario());
            const std::vector<uint8_t> input = fuzz::EncodeScenario(scenario, options);
            const std::filesystem::path seed = out / file.stem();
            // The decoder must give the scenario back: its input, encoded again, is the same.
            const vboard::Scenario decoded =
                fuzz::DecodeScenario(input.data(), input.size(), options);
            if (fuzz::EncodeScenario(decoded, options) != input) {
                std::fprintf(stderr, "%s: does not decode back to itself\n", file.c_str());
                ++stale;
            }
            // And what it decodes to boots as the file does (a field the layout left out would
            // show here), unless knobs were left out on purpose.
            if (check && options.lengthyWaits) {
                vboard::Scenario named = decoded;
                named.name = scenario.name;
                const std::vector<std::string> differences = vboard::BootDifferences(
                    vboard::BootOnHost(scenario), vboard::BootOnHost(named));
                for (const std::string& difference : differences) {
                    std::fprintf(stderr, "%s: the decoded scenario boots otherwise: %s\n",
                                 file.c_str(), difference.c_str());
                }
                stale += differences.empty() ? 0 : 1;
            }
            if (check) {
                if (ReadFile(seed) != input) {
                    std::fprintf(stderr, "%s: not the seed of %s\n", seed.c_str(), file.c_str());
                    ++stale;
                }
                continue;
            }
            std::ofstream(seed, std::ios::binary)
                .write(reinterpret_cast<const char*>(input.data()),
                       static_cast<std::streamsize>(input.size()));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "boardinit-seed-corpus: %s\n", error.what());
        return 1;
    }
    return stale == 0 ? 0 : 1;
}
