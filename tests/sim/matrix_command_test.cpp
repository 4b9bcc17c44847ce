// The scenario matrix: the built-in set and the example scenarios boot on both backends without
// defects and the backends agree; each built-in scenario varies what its name says; a folder
// that cannot be read, or a boot that cannot run, sets the exit status.
#include "BootCommand.h"
#include "MatrixCommand.h"
#include "TempPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace sim {
namespace {

using nlohmann::json;
using testing::HasSubstr;

// Runs the scenario matrix inside the test process and checks its exit status and what it writes
// to each stream. A test fills MatrixOptions, mostly through InFolder, and Matrix hands back the
// status and both texts as one MatrixRun. Tests that need a folder of their own create it under
// TempPath and remove it straight after the runs, before checking the results, so a failed check
// leaves nothing behind.
struct MatrixRun {
    int status;
    std::string out;
    std::string err;
};

// The folder's scenarios (and the built-in set) with the image build of this tree.
MatrixOptions InFolder(const std::string& folder, bool builtIn = true) {
    MatrixOptions options;
    options.folder = folder;
    options.builtIn = builtIn;
    options.imageDir = MODULE_IMAGE_DIR;
    return options;
}

// Output and errors go to separate streams so that a test can require one of them to stay empty.
MatrixRun Matrix(const MatrixOptions& options) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunMatrix(options, out, err);
    return {status, out.str(), err.str()};
}

TEST(Matrix, TheBuiltInSetAndTheExamplesPassOnBothBackends) {
    MatrixOptions options = InFolder(SCENARIO_DIR);
    options.json = true;
    const MatrixRun run = Matrix(options);
    // Stops here on a failure, since the checks below depend on a complete report; the output is
    // printed to show which scenario failed.
    ASSERT_EQ(run.status, EXIT_BOOT_COMPLETED) << run.out;
    EXPECT_EQ(run.err, "");
    const json report = json::parse(run.out);
    std::map<std::string, json> rows;
    for (const json& row : report["scenarios"]) {
        EXPECT_TRUE(row["passed"]) << row.dump();
        EXPECT_TRUE(row["backendsAgree"]) << row.dump();
        // Keyed by scenario name, so the checks below don't depend on row order. A missing name
        // makes at() throw, which fails the test.
        rows[row["scenario"]] = row;
    }
    EXPECT_EQ(report["failed"], 0);
    EXPECT_TRUE(rows.contains("clean-state")); // from the folder
    // Each built-in scenario boots what it varies.
    EXPECT_EQ(rows.at("board:OsterValley")["board"], "0x58 sku 1");
    EXPECT_EQ(rows.at("board:Pellun X0")["board"], "0x54 sku 2");
    EXPECT_EQ(rows.at("board:Pellun UL")["board"], "0x42 sku 1");
    EXPECT_THAT(rows.at("boot:s3-wake")["bootMode"].get<std::string>(),
                HasSubstr("BOOT_ON_S3_RESUME"));
    EXPECT_THAT(rows.at("boot:pending-capsule")["bootMode"].get<std::string>(),
                HasSubstr("BOOT_ON_FLASH_UPDATE"));
    EXPECT_THAT(rows.at("boot:rtc-power-lost")["bootMode"].get<std::string>(),
                HasSubstr("BOOT_WITH_DEFAULT_SETTINGS"));
    // Only a difference is required, not particular times: equal times would suggest that the
    // varied setting never reached the boot.
    EXPECT_NE(rows.at("pch:compact")["virtualTimeNs"], rows.at("pch:full")["virtualTimeNs"]);
    EXPECT_NE(rows.at("strap:0x0B")["virtualTimeNs"], rows.at("strap:0x40")["virtualTimeNs"]);
}

TEST(Matrix, OneJobGivesTheTableManyJobsGive) {
    MatrixOptions options = InFolder(SCENARIO_DIR, false);
    options.jobs = 1;
    const MatrixRun one = Matrix(options);
    options.jobs = 8;
    const MatrixRun many = Matrix(options);
    EXPECT_EQ(one.status, EXIT_BOOT_COMPLETED) << one.out;
    // The whole text must match, so with eight jobs the rows can't follow the order in which boots
    // happen to finish.
    EXPECT_EQ(one.out, many.out);
    EXPECT_THAT(one.out, HasSubstr("backends agree"));
}

// A fixture folder of one scenario.
std::filesystem::path FolderWith(const std::string& name, const std::string& toml) {
    const std::filesystem::path folder = TempPath(name);
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the folder is handed to a run.
    std::ofstream(folder / "scenario.toml") << toml;
    return folder;
}

TEST(Matrix, ABootThatCannotRunIsStatusOneWithTheTablePrinted) {
    const auto folder = FolderWith("matrix-ok", "name = \"fine\"\n");
    const MatrixRun run =
        Matrix({.folder = folder.string(), .builtIn = false, .imageDir = "/nonexistent/image"});
    std::filesystem::remove_all(folder);
    // The scenario itself loads; only the image directory is missing. That counts as a failed boot
    // with a row in the table, not as bad input.
    EXPECT_EQ(run.status, EXIT_INTERNAL_ERROR);
    EXPECT_THAT(run.out, HasSubstr("not booted"));
    EXPECT_THAT(run.out, HasSubstr("fine:\n  could not boot: "));
    EXPECT_THAT(run.out, HasSubstr("1 scenarios, 0 passed, 1 failed"));
}

TEST(Matrix, AnUnreadableScenarioIsStatusTwoBeforeAnyBoot) {
    // The text is well-formed TOML and, apart from the name, differs from the fixture that loads
    // only in board.strap.
    const auto folder = FolderWith("matrix-bad", "name = \"bad\"\nboard.strap = 300\n");
    const MatrixRun run = Matrix(InFolder(folder.string()));
    std::filesystem::remove_all(folder);
    EXPECT_EQ(run.status, EXIT_BAD_INPUT);
    // The built-in set is switched on here, yet nothing is printed: one bad file stops the whole
    // matrix.
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("scenario.toml"));
}

TEST(Matrix, AMissingOrEmptyFolderIsStatusTwo) {
    // The built-in scenarios don't make up for a folder that can't be read.
    EXPECT_EQ(Matrix(InFolder("/nonexistent/folder")).status, EXIT_BAD_INPUT);
    const auto empty = TempPath("matrix-empty");
    std::filesystem::create_directories(empty);
    // With the built-in set off as well, no scenario is left to run.
    const MatrixRun run = Matrix(InFolder(empty.string(), false));
    std::filesystem::remove_all(empty);
    EXPECT_EQ(run.status, EXIT_BAD_INPUT);
    EXPECT_THAT(run.err, HasSubstr("no scenarios"));
}

TEST(Matrix, TheProgressBarIsDrawnOnlyWhenAskedAndClearedAtTheEnd) {
    const auto folder = FolderWith("matrix-progress", "name = \"fine\"\n");
    MatrixOptions options = InFolder(folder.string(), false);
    const MatrixRun quiet = Matrix(options);
    options.progress = true;
    const MatrixRun shown = Matrix(options);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(quiet.err, "");
    EXPECT_THAT(shown.err, HasSubstr("] 1/1 fine"));
    // The carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so no part of the bar stays on the terminal.
    EXPECT_THAT(shown.err, testing::EndsWith("\r\x1b[K"));
    // The bar goes to the error stream only, leaving the table the same with or without it.
    EXPECT_EQ(shown.out, quiet.out);
}

} // namespace
} // namespace sim
