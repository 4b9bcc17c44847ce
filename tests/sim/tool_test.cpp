// The built boardinit-sim as a user runs it: exit statuses and what it prints where.
#include "TempPath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the built command-line tool as a child process and judges it by its exit status, standard
// output and standard error. RunTool sends both streams to temporary files, waits for the child
// and hands back a ToolRun. Refused runs go through ExpectOneErrorLine, which wants status 2, no
// output and a single error line; JSON boots go through JsonBoot, which ties the status to the
// report's defects. Scenario files that a test writes have to be closed before the tool starts,
// and the files left behind are removed at the end of the test.
extern char** environ;

namespace {

// A status of -1 stands for a child that could not be started or did not exit normally, so it
// matches none of the statuses the tests expect.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Redirecting to files rather than pipes means the child cannot block on a full pipe while the
// parent waits for it. The arguments are taken by value because the tool path is inserted in front
// and argv needs mutable character pointers.
ToolRun RunTool(std::vector<std::string> args) {
    const auto outPath = sim::TempPath("stdout");
    const auto errPath = sim::TempPath("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // This has to come before argv is filled: inserting moves the strings, which would leave
    // pointers taken earlier dangling.
    args.insert(args.begin(), BOARDINIT_SIM_TOOL);
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    ToolRun run;
    // posix_spawn returns an error number instead of setting errno; on failure nothing is waited
    // for and the status stays -1.
    if (posix_spawn(&pid, BOARDINIT_SIM_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
        int wait = 0;
        // Waiting first guarantees that the child has finished writing before the two files are
        // read back.
        waitpid(pid, &wait, 0);
        run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

// The fatal assertion inside leaves only this helper, so a test that calls it several times still
// runs its remaining cases.
void ExpectOneErrorLine(const ToolRun& run, const std::string& part) {
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Without this stop an empty string would pass the next check: find gives npos, and size() - 1
    // wraps round to the same value.
    ASSERT_FALSE(run.err.empty());
    // The first newline must also be the last character: for "abc\n" find gives 3 and the size is
    // 4. A second line or a missing newline both fail.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
}

TEST(Tool, BadScenarioFileIsOneLineAndStatusTwo) {
    const auto path = sim::TempPath("bad.toml");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool reads it. The mode key is on the third line of the text, hence the
    // ":3:" expected below.
    std::ofstream(path) << "name = \"bad\"\n[boot]\nmode = \"SOMETIMES\"\n";
    ExpectOneErrorLine(RunTool({"boot", path.string(), "--json"}),
                       path.string() + ":3: key 'boot.mode'");
    std::filesystem::remove(path);
}

TEST(Tool, ImplausibleTscFrequencyIsOneLineAndStatusTwo) {
    const auto path = sim::TempPath("tsc.toml");
    std::ofstream(path) << "[cpu]\ntsc_hz = 100_000_000_000\n";
    ExpectOneErrorLine(RunTool({"boot", path.string(), "--backend", "host"}),
                       path.string() + ":2: key 'cpu.tsc_hz'");
    std::filesystem::remove(path);
}

TEST(Tool, MissingScenarioFileIsOneLineAndStatusTwo) {
    ExpectOneErrorLine(RunTool({"boot", "/nonexistent/scenario.toml"}),
                       "/nonexistent/scenario.toml: cannot read the scenario file");
}

TEST(Tool, BadArgumentsAreOneLineAndStatusTwo) {
    ExpectOneErrorLine(RunTool({"boot", "--colour"}), "--colour");
    ExpectOneErrorLine(RunTool({"boot", "--backend", "qemu"}), "qemu");
    // With no arguments argv holds just the tool's own path.
    ExpectOneErrorLine(RunTool({}), "subcommand is required");
}

TEST(Tool, ImageBaseMustBeOneOfTheXipCopies) {
    // The address is 0x20 below the first accepted one, so a near miss is refused rather than
    // rounded to a copy.
    ExpectOneErrorLine(RunTool({"boot", "--image-base", "0xFFD1A900"}),
                       "expected 0xFFD1A920 or 0xFFF2D920");
    ExpectOneErrorLine(RunTool({"boot", "--image-dir", "/nonexistent"}),
                       "cannot load the module image");
}

TEST(Tool, HelpNamesTheCommandAndSucceeds) {
    const ToolRun run = RunTool({"boot", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--trace FILE"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

// Exit status follows the report: 3 exactly when the boot recorded defects.
nlohmann::json JsonBoot(const std::vector<std::string>& args) {
    const ToolRun run = RunTool(args);
    EXPECT_TRUE(run.err.empty()) << run.err;
    // Output that is not exactly one JSON document makes parse throw, which fails the calling
    // test.
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(run.status, report["defects"].empty() ? 0 : 3) << run.out;
    return report;
}

TEST(Tool, DefaultBootRunsTheImageAndRepeatsExactly) {
    const auto report = JsonBoot({"boot", "--json"});
    EXPECT_EQ(report["scenario"], "default");
    EXPECT_EQ(report["backend"], "image");
    EXPECT_EQ(report["image_base"], 0xFFD1A920u);
    EXPECT_GT(report["stats"]["accesses"].get<uint64_t>(), 0u);
    EXPECT_GT(report["stats"]["instructions"].get<uint64_t>(), 0u);
    EXPECT_GT(report["stats"]["stack_peak_bytes"].get<uint64_t>(), 0u);
    // The whole report is compared, so any member that varied from run to run would fail here.
    EXPECT_EQ(JsonBoot({"boot", "--json"}), report);
    const auto other = JsonBoot({"boot", "--json", "--image-base", "0xFFF2D920"});
    EXPECT_EQ(other["image_base"], 0xFFF2D920u);
    // Booting the other copy must give the same number of accesses; the rest of the two reports is
    // not compared.
    EXPECT_EQ(other["stats"]["accesses"], report["stats"]["accesses"]);
}

TEST(Tool, HostBackendReportsNoImageStatsAndRepeats) {
    auto report = JsonBoot({"boot", "--json", "--backend", "host"});
    EXPECT_EQ(report["backend"], "host");
    EXPECT_TRUE(report["image_base"].is_null());
    EXPECT_TRUE(report["stats"]["instructions"].is_null());
    // HOBs, CpuPolicy's two pointers and the memory policy's pool pointers and service table hold
    // host addresses of the pool and of code, which move between runs; the rest may not.
    auto again = JsonBoot({"boot", "--json", "--backend", "host"});
    for (auto* boot : {&report, &again}) {
        boot->erase("hobs");
        std::string cpuPolicy = (*boot)["records"]["CpuPolicy"].get<std::string>();
        // Records are hex text with two characters per byte, so 72 characters are 36 bytes. The
        // size is checked first because the fixed offsets below depend on the layout.
        ASSERT_EQ(cpuPolicy.size(), 72u);
        // Masks bytes 12 to 15 and 28 to 31, which are characters 24 to 31 and 56 to 63. Each
        // filler is as long as what it replaces, so later offsets still hold.
        cpuPolicy.replace(2 * 12, 8, "pool....").replace(2 * 28, 8, "pool....");
        (*boot)["records"]["CpuPolicy"] = cpuPolicy;
        std::string memoryPolicy = (*boot)["records"]["MemoryPolicy"].get<std::string>();
        ASSERT_EQ(memoryPolicy.size(), 2 * 1301u);
        // Block 0 +0x0C, block 1 +0x68, block 5 +0x08..+0xB7 and +0xE0..+0xEF.
        for (const auto& [offset, size] : {std::pair{292, 4}, {485, 4}, {961, 176}, {1177, 16}}) {
            // Offset 292 with size 4, for example, turns characters 584 to 591 into dots. Block 5
            // starts at byte 953, so its two ranges begin at 953 + 0x08 = 961 and 953 + 0xE0 =
            // 1177.
            memoryPolicy.replace(2 * offset, 2 * size, std::string(2 * size, '.'));
        }
        (*boot)["records"]["MemoryPolicy"] = memoryPolicy;
    }
    EXPECT_EQ(again, report);
}

TEST(Tool, ScenarioFileNamesTheBoot) {
    const auto report =
        JsonBoot({"boot", std::string(BOARDINIT_SCENARIO_DIR) + "/no-pcd.toml", "--json"});
    EXPECT_EQ(report["scenario"], "no-pcd");
    EXPECT_TRUE(report["pcd"].empty());
}

TEST(Tool, TraceFileHoldsEveryAccessInOrder) {
    const auto path = sim::TempPath("trace.jsonl");
    const auto report = JsonBoot({"boot", "--json", "--trace", path.string()});
    std::ifstream in(path);
    std::string line;
    uint64_t seq = 0;
    uint64_t lastTime = 0;
    while (std::getline(in, line)) {
        const auto record = nlohmann::json::parse(line);
        // Numbers must run 0, 1, 2 and so on without a gap, so the final count can be compared
        // with the report's access total.
        EXPECT_EQ(record["seq"], seq);
        // Equal times are accepted; only a step backwards fails.
        EXPECT_GE(record["t_ns"].get<uint64_t>(), lastTime);
        lastTime = record["t_ns"].get<uint64_t>();
        ++seq;
    }
    EXPECT_EQ(seq, report["stats"]["accesses"].get<uint64_t>());
    std::filesystem::remove(path);
}

TEST(Tool, UnwritableTraceFileIsOneLineAndStatusTwo) {
    ExpectOneErrorLine(RunTool({"boot", "--trace", "/nonexistent/trace.jsonl"}),
                       "/nonexistent/trace.jsonl: cannot write the trace file");
}

const std::vector<std::string> BACKENDS = {"image", "host"};

// A trace that opens but cannot be written: the boot's report is not printed either.
TEST(Tool, TraceFileThatFillsUpIsOneLineAndStatusTwo) {
    // This device can be opened, but writes to it fail for lack of space; systems without it skip
    // the test.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    for (const std::string& backend : BACKENDS) {
        SCOPED_TRACE(backend);
        ExpectOneErrorLine(RunTool({"boot", "--backend", backend, "--trace", "/dev/full"}),
                           "/dev/full: writing the trace file failed: No space left on device");
    }
}

TEST(Tool, ScenarioHobsThatOverflowTheHobListAreOneLineAndStatusTwo) {
    const auto path = sim::TempPath("hobs.toml");
    {
        // The inner block closes the file, so all four entries are on disk before the tool runs.
        std::ofstream file(path);
        for (int i = 0; i < 4; ++i) {
            file << "[[hob]]\nguid = \"60B5E939-0FCF-4227-BA83-6BBED45BC0E3\"\ndata = \""
                 << std::string(2 * 65504, '0') << "\"\n";
        }
    }
    for (const std::string& backend : BACKENDS) {
        SCOPED_TRACE(backend);
        ExpectOneErrorLine(RunTool({"boot", path.string(), "--backend", backend}),
                           path.string() + ":12: [[hob]] entry 4: key 'data'");
    }
    std::filesystem::remove(path);
}

// The trace would truncate the scenario it was asked to boot, however the two are spelt.
TEST(Tool, TraceFileThatIsTheScenarioIsRefusedAndLeavesIt) {
    const auto scenario = sim::TempPath("self.toml");
    const auto link = sim::TempPath("self-link.toml");
    const std::string text = "name = \"self\"\n";
    std::ofstream(scenario) << text;
    std::filesystem::create_symlink(scenario, link);
    // The extra "." makes a different string for the same file, so comparing the spelling alone
    // would miss it.
    const std::string otherSpelling = (scenario.parent_path() / "." / scenario.filename()).string();
    for (const auto& [file, trace] : {std::pair{scenario.string(), scenario.string()},
                                      std::pair{scenario.string(), otherSpelling},
                                      std::pair{link.string(), scenario.string()}}) {
        SCOPED_TRACE(file + " traced to " + trace);
        ExpectOneErrorLine(RunTool({"boot", file, "--trace", trace}),
                           "--trace " + trace + ": expected a file other than the scenario file");
        // Checked after every round, since opening the file for the trace would have emptied it.
        EXPECT_EQ(Slurp(scenario), text);
    }
    std::filesystem::remove(link);
    std::filesystem::remove(scenario);
}

TEST(Tool, PageFileThatIsTheScenarioOrTheTraceIsRefusedAndLeavesThem) {
    const auto scenario = sim::TempPath("page-self.toml");
    const auto trace = sim::TempPath("page-trace.jsonl");
    const std::string text = "name = \"self\"\n";
    std::ofstream(scenario) << text;
    ExpectOneErrorLine(RunTool({"boot", scenario.string(), "--html", scenario.string()}),
                       "--html " + scenario.string() +
                           ": expected a file other than the scenario file");
    EXPECT_EQ(Slurp(scenario), text);
    ExpectOneErrorLine(
        RunTool({"boot", scenario.string(), "--trace", trace.string(), "--html", trace.string()}),
        "--html " + trace.string() + ": expected a file other than the trace file");
    // The trace file did not exist before the run, so its absence shows that the refusal comes
    // before the trace is opened.
    EXPECT_FALSE(std::filesystem::exists(trace));
    std::filesystem::remove(scenario);
}

TEST(Tool, UnwritablePageFileIsOneLineAndStatusTwo) {
    ExpectOneErrorLine(RunTool({"boot", "--html", "/nonexistent-dir/boot.html"}),
                       "--html /nonexistent-dir/boot.html: cannot be written");
    ExpectOneErrorLine(RunTool({"boot", "--html", "/dev/full"}),
                       "--html /dev/full: cannot be written");
}

TEST(Tool, PageFileHoldsTheBootAndTheReportIsPrintedToo) {
    const auto page = sim::TempPath("boot.html");
    const ToolRun run = RunTool({"boot", "--backend", "host", "--html", page.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("BoardInitPei boot, scenario \"default\""), std::string::npos);
    const std::string html = Slurp(page);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with test.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("</html>"), std::string::npos);
    std::filesystem::remove(page);
}

TEST(Tool, ArgumentsThatWouldBeIgnoredAreOneLineAndStatusTwo) {
    ExpectOneErrorLine(RunTool({"boot", "--backend", "host", "--image-base", "0xFFF2D920"}),
                       "--image-base: expected no XIP copy with --backend host");
    // The same conflict with the options swapped: the order on the command line must not matter.
    ExpectOneErrorLine(RunTool({"boot", "--image-base", "0xFFD1A920", "--backend", "host"}),
                       "--image-base");
    ExpectOneErrorLine(RunTool({"boot", ""}), "scenario: expected a path, got an empty argument");
    ExpectOneErrorLine(RunTool({"boot", "--trace", ""}),
                       "--trace: expected a path, got an empty argument");
    ExpectOneErrorLine(RunTool({"boot", "--image-dir", ""}),
                       "--image-dir: expected a path, got an empty argument");
}

// Whatever an argument holds, the message stays on one line.
TEST(Tool, ControlCharactersInArgumentsAreEscaped) {
    // The argument holds a real newline, while the expected text holds a backslash followed by the
    // letter n.
    ExpectOneErrorLine(RunTool({"boot", "--backend", "ho\nst"}), "ho\\nst");
    ExpectOneErrorLine(RunTool({"boot", "/nonexistent/a\nb.toml"}),
                       "/nonexistent/a\\nb.toml: cannot read the scenario file");
    ExpectOneErrorLine(RunTool({"boot", "--trace", "/nonexistent/\x1b[2Jtrace"}),
                       "/nonexistent/\\u001B[2Jtrace: cannot write the trace file");
}

} // namespace
