// The built boardinit-sim as a user runs it: exit statuses and what it prints where.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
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

Run RunTool(std::vector<std::string> args) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto outPath = dir / ("boardinit-sim-out-" + std::to_string(getpid()));
    const auto errPath = dir / ("boardinit-sim-err-" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    args.insert(args.begin(), BOARDINIT_SIM_TOOL);
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, BOARDINIT_SIM_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
        int wait = 0;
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

void ExpectOneErrorLine(const Run& run, const std::string& part) {
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
}

TEST(Tool, BadScenarioFileIsOneLineAndStatusTwo) {
    const auto path = std::filesystem::temp_directory_path() / "boardinit-tool-bad.toml";
    std::ofstream(path) << "name = \"bad\"\n[boot]\nmode = \"SOMETIMES\"\n";
    ExpectOneErrorLine(RunTool({"boot", path.string(), "--json"}),
                       path.string() + ":3: key 'boot.mode'");
    std::filesystem::remove(path);
}

TEST(Tool, MissingScenarioFileIsOneLineAndStatusTwo) {
    ExpectOneErrorLine(RunTool({"boot", "/nonexistent/scenario.toml"}),
                       "/nonexistent/scenario.toml: cannot read the scenario file");
}

TEST(Tool, BadArgumentsAreOneLineAndStatusTwo) {
    ExpectOneErrorLine(RunTool({"boot", "--colour"}), "--colour");
    ExpectOneErrorLine(RunTool({"boot", "--backend", "qemu"}), "qemu");
    ExpectOneErrorLine(RunTool({}), "boot");
}

TEST(Tool, ImageBackendIsRefusedUntilItExists) {
    ExpectOneErrorLine(RunTool({"boot", "--backend", "image"}), "only the host backend");
}

TEST(Tool, HelpNamesTheCommandAndSucceeds) {
    const Run run = RunTool({"boot", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--trace FILE"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

} // namespace
