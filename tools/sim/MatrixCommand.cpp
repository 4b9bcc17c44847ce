/*
 * Boots a list of scenarios on the image backend and on the host build, and prints how each went
 * and whether the two agreed. RunMatrix gathers the scenarios, BootAll hands them to worker
 * threads, and one of two writers prints the rows once all workers have finished. Each scenario
 * ends as one MatrixRow, from which the pass count and the exit status are both derived. The
 * workers share an atomic index, a lock for host boots and a lock for the progress bar.
 */
#include "MatrixCommand.h"

#include "BootCommand.h"
#include "BuiltInScenarios.h"
#include "Records.h"
#include "TextForms.h"
#include "compare/BackendBoot.h"
#include "compare/BootComparison.h"
#include "image/ImageBackend.h"
#include "scenario/ScenarioToml.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sim {
namespace {

using vboard::Booted;
using vboard::Scenario;

// One scenario's row: what the image backend's boot showed, and how the host build's differed.
struct MatrixRow {
    std::string scenario;
    std::string board; // the published board id and SKU, or "-" when none was published
    std::string bootMode;
    size_t ppis = 0; // installed by the module
    size_t hobs = 0; // the whole HOB list at the end of the boot
    std::vector<std::string> defects;
    uint64_t virtualTimeNs = 0;
    std::vector<std::string> differences; // image against host; empty: the backends agreed
    std::string error;                    // the boot could not run
};

// Looks at the folder's own entries only, not at subfolders, and matches the extension exactly, so
// "a.TOML" is passed over. Exceptions from the directory walk or the loader leave this function;
// RunMatrix turns them into EXIT_BAD_INPUT, so one unreadable file stops the matrix before any
// boot.
std::vector<Scenario> FolderScenarios(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".toml") {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting keeps the rows in the same order from
    // run to run.
    std::ranges::sort(files);
    std::vector<Scenario> scenarios;
    for (const auto& file : files) {
        scenarios.push_back(vboard::LoadScenarioToml(file.string(), vboard::DefaultScenario()));
    }
    return scenarios;
}

std::string PublishedBoard(const vboard::BootRecord& record) {
    for (const RecordLayout& layout : KnownRecords()) {
        if (layout.name != "PlatformInfo") {
            continue;
        }
        const auto bytes = FindRecord(record, layout);
        std::optional<uint64_t> id;
        std::optional<uint64_t> sku;
        for (const RecordField& field : layout.fields) {
            // `bytes` is tested before it is dereferenced. When the record was not published, both
            // values stay empty and the function falls through to "-".
            if (bytes && field.name == "BoardId") {
                id = FieldValue(*bytes, field);
            } else if (bytes && field.name == "BoardSku") {
                sku = FieldValue(*bytes, field);
            }
        }
        if (id && sku) {
            return fmt::format("{} sku {}", Hex(*id, 2), *sku);
        }
    }
    return "-";
}

// Host-build guests take their service entries from one process-wide pool of
// SERVICE_THUNK_COUNT, and a boot binds about 80 of them: one host boot at a time. Image boots,
// each with its own emulator engine, run side by side.
Booted BootOnHostAlone(const Scenario& scenario, std::mutex& hostBoots) {
    // Held until the host boot has returned, so workers queue here while image boots go on in
    // other threads.
    const std::lock_guard lock(hostBoots);
    return vboard::BootOnHost(scenario);
}

// The row's figures come from the image boot alone; the host boot serves only the comparison. The
// name is set before the try block, so a row that fails still says which scenario it was.
MatrixRow BootRow(const Scenario& scenario, const std::string& imageDir, std::mutex& hostBoots) {
    MatrixRow row;
    row.scenario = scenario.name;
    try {
        const Booted image = vboard::BootOnImageIn(scenario, imageDir, vboard::MODULE_XIP_BASES[0]);
        row.differences = vboard::BootDifferences(image, BootOnHostAlone(scenario, hostBoots));
        const vboard::BootRecord& record = image.record;
        row.board = PublishedBoard(record);
        row.bootMode = BootModeText(record.bootMode);
        row.ppis = static_cast<size_t>(std::ranges::count_if(
            record.ppis, [](const vboard::PpiRecord& ppi) { return ppi.installedByModule; }));
        row.hobs = record.hobs.size();
        row.defects = record.defects;
        row.virtualTimeNs = record.virtualTimeNs;
    } catch (const std::exception& error) {
        // An exception that left a worker thread would end the whole process. Kept as text, it
        // fails this row only and the other scenarios still boot.
        row.error = error.what();
    }
    return row;
}

// The table, the JSON and the exit status all use this one test, so their verdicts cannot drift
// apart.
bool Passed(const MatrixRow& row) {
    return row.error.empty() && row.defects.empty() && row.differences.empty();
}

// "[#######.............] 12/50 boot:s3-wake", redrawn in place.
void DrawProgress(std::ostream& err, size_t done, size_t total, const std::string& last) {
    constexpr size_t WIDTH = 30;
    // Multiplies before dividing, since 12 / 50 would be 0 in integers: 12 of 50 gives 12 * 30 /
    // 50 = 7 filled cells and 23 dots. A total of zero shows a full bar instead of dividing by
    // zero.
    const size_t filled = total == 0 ? WIDTH : done * WIDTH / total;
    // The escape erases the rest of the line, so a long scenario name leaves no tail behind a
    // shorter one.
    err << fmt::format("\r\x1b[K[{}{}] {}/{} {}", std::string(filled, '#'),
                       std::string(WIDTH - filled, '.'), done, total, last)
        << std::flush;
}

std::vector<MatrixRow> BootAll(const std::vector<Scenario>& scenarios, const MatrixOptions& options,
                               std::ostream& err) {
    const std::string imageDir = options.imageDir.empty() ? DefaultImageDir() : options.imageDir;
    // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed.
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // No more workers than scenarios: with jobs 0 on 8 hardware threads, 3 scenarios get 3 workers
    // and 50 get 8.
    const size_t jobs = std::min<size_t>(options.jobs == 0 ? hardware : options.jobs,
                                         std::max<size_t>(1, scenarios.size()));
    // Sized before the threads start and not resized after. Each worker writes only the elements
    // whose index it drew, so the rows need no lock and keep the scenarios' order whichever boot
    // ends first.
    std::vector<MatrixRow> rows(scenarios.size());
    std::atomic<size_t> next = 0;
    size_t done = 0;
    std::mutex progress;
    std::mutex hostBoots;
    {
        // Leaving the enclosing block destroys the jthreads, which joins them. That must happen
        // before the bar is cleared and the rows are returned.
        std::vector<std::jthread> workers;
        for (size_t worker = 0; worker < jobs; ++worker) {
            workers.emplace_back([&] {
                // The atomic increment gives each index to one worker. With 3 scenarios and 2
                // workers, indexes 0 to 2 are booted, and drawing 3 and 4 ends the two loops.
                for (size_t i = next++; i < scenarios.size(); i = next++) {
                    rows[i] = BootRow(scenarios[i], imageDir, hostBoots);
                    if (options.progress) {
                        const std::lock_guard lock(progress);
                        // `done` is a plain counter, so it is incremented under the same lock that
                        // keeps the drawn lines whole. It counts finished boots, not positions in
                        // the list.
                        DrawProgress(err, ++done, scenarios.size(), scenarios[i].name);
                    }
                }
            });
        }
    }
    if (options.progress) {
        err << "\r\x1b[K" << std::flush;
    }
    return rows;
}

// The error is tested first: a row that never booted has no differences either and would otherwise
// read "yes".
std::string Agreement(const MatrixRow& row) {
    if (!row.error.empty()) {
        return "not booted";
    }
    return row.differences.empty() ? "yes" : fmt::format("no ({})", row.differences.size());
}

void WriteTable(std::ostream& out, const std::vector<MatrixRow>& rows) {
    const std::vector<std::string> header = {"scenario",     "board",         "boot mode",
                                             "PPIs",         "HOBs",          "defects",
                                             "virtual time", "backends agree"};
    std::vector<std::vector<std::string>> cells;
    for (const MatrixRow& row : rows) {
        cells.push_back({row.scenario, row.board, row.bootMode, std::to_string(row.ppis),
                         std::to_string(row.hobs), std::to_string(row.defects.size()),
                         Milliseconds(row.virtualTimeNs), Agreement(row)});
    }
    std::vector<size_t> widths(header.size());
    for (size_t column = 0; column < header.size(); ++column) {
        // The heading sets the least width. "scenario" has 8 characters, so a longest name of
        // "boot:s3-wake" widens that column to 12, and writeLine pads it to 14.
        widths[column] = header[column].size();
        for (const auto& line : cells) {
            widths[column] = std::max(widths[column], line[column].size());
        }
    }
    const auto writeLine = [&](const std::vector<std::string>& line) {
        std::string text;
        for (size_t column = 0; column < line.size(); ++column) {
            text += fmt::format("{:<{}}", line[column], widths[column] + 2);
        }
        // Drops the last column's padding. For a line of blanks only, npos + 1 wraps to 0 and the
        // whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    };
    writeLine(header);
    for (const auto& line : cells) {
        writeLine(line);
    }
    // Failed rows are spelled out below the table, which shows only counts. One row can list both
    // defects and differences.
    size_t failed = 0;
    for (const MatrixRow& row : rows) {
        if (Passed(row)) {
            continue;
        }
        ++failed;
        out << '\n' << row.scenario << ":\n";
        if (!row.error.empty()) {
            out << "  could not boot: " << row.error << '\n';
        }
        for (const std::string& defect : row.defects) {
            out << "  defect: " << defect << '\n';
        }
        for (const std::string& difference : row.differences) {
            out << "  image and host differ: " << difference << '\n';
        }
    }
    out << fmt::format("\n{} scenarios, {} passed, {} failed\n", rows.size(), rows.size() - failed,
                       failed);
}

void WriteJson(std::ostream& out, const std::vector<MatrixRow>& rows) {
    nlohmann::ordered_json scenarios = nlohmann::ordered_json::array();
    size_t failed = 0;
    for (const MatrixRow& row : rows) {
        failed += !Passed(row);
        nlohmann::ordered_json entry = {{"scenario", row.scenario}};
        // A row that could not boot gets only its name, the error and the verdict; the other
        // fields hold defaults that would look like results.
        if (!row.error.empty()) {
            entry["error"] = row.error;
        } else {
            entry["board"] = row.board;
            entry["bootMode"] = row.bootMode;
            entry["ppis"] = row.ppis;
            entry["hobs"] = row.hobs;
            entry["defects"] = row.defects;
            entry["virtualTimeNs"] = row.virtualTimeNs;
            entry["backendsAgree"] = row.differences.empty();
            entry["differences"] = row.differences;
        }
        entry["passed"] = Passed(row);
        scenarios.push_back(std::move(entry));
    }
    const nlohmann::ordered_json report = {
        {"scenarios", std::move(scenarios)}, {"passed", rows.size() - failed}, {"failed", failed}};
    out << report.dump(2) << '\n';
}

} // namespace

int RunMatrix(const MatrixOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<Scenario> scenarios;
    try {
        const std::filesystem::path folder =
            options.folder.empty() ? DEFAULT_MATRIX_FOLDER : options.folder;
        // A folder the user named must exist, while a missing default folder is skipped without a
        // message.
        if (!options.folder.empty() || std::filesystem::is_directory(folder)) {
            if (!std::filesystem::is_directory(folder)) {
                WriteErrorLine(err, options.folder + ": expected a folder of scenario files");
                return EXIT_BAD_INPUT;
            }
            scenarios = FolderScenarios(folder);
        }
    } catch (const vboard::ScenarioError& error) {
        WriteErrorLine(err, error.what());
        return EXIT_BAD_INPUT;
    } catch (const std::filesystem::filesystem_error& error) {
        WriteErrorLine(err, error.what());
        return EXIT_BAD_INPUT;
    }
    // Built-in scenarios follow the folder's, and a name found in both is booted twice.
    if (options.builtIn) {
        for (Scenario& scenario : BuiltInScenarios()) {
            scenarios.push_back(std::move(scenario));
        }
    }
    if (scenarios.empty()) {
        WriteErrorLine(err, "no scenarios to boot: the folder holds no .toml file");
        return EXIT_BAD_INPUT;
    }

    const std::vector<MatrixRow> rows = BootAll(scenarios, options, err);
    if (options.json) {
        WriteJson(out, rows);
    } else {
        WriteTable(out, rows);
    }
    // Checked after the report is written, so the rows are printed even then. A boot that could
    // not run outranks defects: one such row decides the status whatever the others show.
    if (std::ranges::any_of(rows, [](const MatrixRow& row) { return !row.error.empty(); })) {
        return EXIT_INTERNAL_ERROR;
    }
    return std::ranges::all_of(rows, Passed) ? EXIT_BOOT_COMPLETED : EXIT_BOOT_DEFECTS;
}

} // namespace sim
