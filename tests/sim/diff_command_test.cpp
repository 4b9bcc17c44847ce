// The boot diff: two scenarios that differ in the board's strap show the console record's fields
// by name, the Super I/O writes of one boot only and the virtual time, on both backends; a
// scenario against itself shows nothing.
#include "BootCommand.h"
#include "DiffCommand.h"
#include "TempPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sim {
namespace {

using nlohmann::json;
using testing::HasSubstr;

// Runs each test once per backend, with the backend's name as the parameter. The two scenario
// files are written anew before a test and removed after it, so no test depends on what another
// left behind.
class BootDiffOn : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before RunDiff opens it. The two files set just a name and a strap,
        // which leaves the strap as the board setting that differs.
        std::ofstream(superIo_) << "name = \"super-io-console\"\nboard.strap = 0x40\n";
        std::ofstream(controller_) << "name = \"controller-console\"\nboard.strap = 0x0B\n";
    }
    // GoogleTest calls this even when an ASSERT has ended the test body early, so the files do not
    // pile up.
    void TearDown() override {
        std::filesystem::remove(superIo_);
        std::filesystem::remove(controller_);
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    // Argument order matters: a becomes the "old" side of the diff and b the "new" side. The
    // backend comes from the test parameter, and the image directory is passed for both backends.
    Run Diff(const std::filesystem::path& a, const std::filesystem::path& b, bool asJson) const {
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunDiff({.before = a.string(),
                                    .after = b.string(),
                                    .backend = GetParam(),
                                    .json = asJson,
                                    .imageDir = MODULE_IMAGE_DIR},
                                   out, err);
        return {status, out.str(), err.str()};
    }

    // These initialisers run when the fixture is constructed, before SetUp uses the paths.
    const std::filesystem::path superIo_ = TempPath("diff-super-io.toml");
    const std::filesystem::path controller_ = TempPath("diff-controller.toml");
};

// The generator makes the parameter itself the test's suffix, so results end in "host" or "image"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, BootDiffOn, testing::Values("host", "image"),
                         [](const auto& info) { return info.param; });

TEST_P(BootDiffOn, AnotherStrapShowsTheConsoleFieldsTheSuperIoWritesAndTheTime) {
    const Run run = Diff(superIo_, controller_, true);
    ASSERT_EQ(run.status, EXIT_BOOT_COMPLETED) << run.err;
    const json diff = json::parse(run.out);
    EXPECT_FALSE(diff["same"]);
    // Both boots have the same boot mode, and a single value without a difference is given as
    // null.
    EXPECT_TRUE(diff["bootMode"].is_null());
    const json fields = diff["recordFields"];
    // Looks up one change by record and field name and returns its old and new text. A field
    // missing from the list yields "(unchanged)" twice, so a lost change fails as a readable
    // comparison, and an expected absence, such as BoardId, can be tested the same way.
    const auto field = [&](const std::string& record, const std::string& name) {
        for (const json& change : fields) {
            if (change["record"] == record && change["field"] == name) {
                return std::make_pair(change["old"].get<std::string>(),
                                      change["new"].get<std::string>());
            }
        }
        return std::make_pair(std::string("(unchanged)"), std::string("(unchanged)"));
    };
    EXPECT_EQ(field("ConsoleInfo", "ConsolePortValue"),
              std::make_pair(std::string("0x82C0"), std::string("0x8115")));
    EXPECT_EQ(field("ConsoleInfo", "ConsoleKind"),
              std::make_pair(std::string("0x00000004"), std::string("0x00000002")));
    EXPECT_EQ(field("PlatformInfo", "BoardId").first, "(unchanged)"); // the same board
    // Console selection programs the Super I/O for strap 0x40 only.
    ASSERT_TRUE(diff["registerWrites"].contains("Super I/O")) << diff["registerWrites"].dump();
    // The first scenario, strap 0x40, is the old side, so its writes fill "old" while "new" stays
    // empty. With the arguments to Diff swapped, both expectations would have to swap as well.
    for (const json& change : diff["registerWrites"]["Super I/O"]) {
        EXPECT_FALSE(change["old"].empty());
        EXPECT_TRUE(change["new"].empty());
    }
    ASSERT_FALSE(diff["virtualTimeNs"].is_null());
    // Just the order is checked, not the amounts, so a change in how long a step takes does not
    // break the test as long as the strap 0x40 boot stays the longer one.
    EXPECT_GT(diff["virtualTimeNs"]["old"].get<uint64_t>(),
              diff["virtualTimeNs"]["new"].get<uint64_t>());

    const Run text = Diff(superIo_, controller_, false);
    EXPECT_THAT(text.out, HasSubstr("  ConsoleInfo.ConsolePortValue: 0x82C0 → 0x8115\n"));
    EXPECT_THAT(text.out, HasSubstr("register writes, Super I/O:\n  0x002E: "));
    // This is the text form of the empty "new" list checked above.
    EXPECT_THAT(text.out, HasSubstr("→ (not written)\n"));
    EXPECT_THAT(text.out, HasSubstr("virtual time: "));
}

TEST_P(BootDiffOn, AScenarioAgainstItselfShowsNothing) {
    // The same file on both sides boots twice, so this also shows that two runs of one scenario
    // give equal results.
    const Run run = Diff(superIo_, superIo_, false);
    EXPECT_EQ(run.status, EXIT_BOOT_COMPLETED);
    // Matching the end alone leaves room for lines printed ahead of the verdict.
    EXPECT_THAT(run.out, testing::EndsWith("no differences\n"));
    const json diff = json::parse(Diff(superIo_, superIo_, true).out);
    EXPECT_TRUE(diff["same"]);
    // Lists without differences are present and empty, unlike bootMode, which becomes null.
    EXPECT_TRUE(diff["recordFields"].empty());
    EXPECT_TRUE(diff["registerWrites"].empty());
    EXPECT_TRUE(diff["ppis"]["added"].empty());
}

TEST_P(BootDiffOn, AnUnreadableScenarioIsStatusTwo) {
    // The first scenario is readable and the second is not. The empty output below requires that
    // nothing is printed for the good one before the bad one is noticed.
    const Run run = Diff(superIo_, "/nonexistent/b.toml", false);
    EXPECT_EQ(run.status, EXIT_BAD_INPUT);
    EXPECT_THAT(run.err, HasSubstr("/nonexistent/b.toml"));
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace sim
