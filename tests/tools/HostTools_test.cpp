// The programs' --help, and kestra --content: the starter built into a temporary package and run in one step.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

extern char** environ;

namespace {

struct Outcome {
  int exitCode = -1;  // -1: killed or did not exit
  std::string output; // stdout and stderr together
};

// Runs a program of tools/ with TMPDIR set to tmpDir (when given), for at most 90 seconds.
Outcome RunTool(const std::string& tool, std::vector<std::string> args, const std::string& tmpDir = "") {
  const std::string exe = std::string(KESTRA_BINARY_DIR) + "/tools/" + tool;
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is made before the fork: the child only duplicates descriptors and execs.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0 || tmpDir.empty()) env.emplace_back(*e);
  if (!tmpDir.empty()) env.push_back("TMPDIR=" + tmpDir);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  Outcome result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) {
      kill(pid, SIGKILL);
      break;
    }
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    result.output.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

bool IsEmptyFolder(const std::string& path) {
  return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

}  // namespace

// Each program's --help names every option it takes and exits 0; the options come from each one's parser.
TEST(HostTools, HelpListsEveryOptionAndExitsZero) {
  struct Case {
    const char* tool;
    std::vector<const char*> options;
  };
  const std::vector<Case> cases = {
      {"kestra", {"--package", "--content", "--persistent", "--frames", "--seconds", "--fps", "--input",
                  "--game-server", "--bundle-server", "--quiet", "--help"}},
      {"kestra-bundle", {"BUILD.json", "--out", "--content", "--package", "--server", "--help"}},
      {"kestra-demo-server", {"--port", "--bundles", "--bundle-port", "--help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const Outcome run = RunTool(c.tool, {"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("usage: "), std::string::npos) << run.output;
    for (const char* option : c.options) {
      // Each option has a line of its own that says its default, or that it is required.
      const size_t at = run.output.find(std::string("\n  ") + option);
      ASSERT_NE(at, std::string::npos) << option << " is not listed:\n" << run.output;
      if (std::string(option) == "--help") continue;
      std::string entry = run.output.substr(at + 1);
      entry = entry.substr(0, entry.find("\n  -"));
      EXPECT_TRUE(entry.find("default") != std::string::npos || entry.find("required") != std::string::npos)
          << option << " gives no default: " << entry;
    }
  }
}

// The starter runs from its content folder in one step, and the temporary package goes afterwards.
TEST(HostTools, ContentBuildsAndRunsTheStarter) {
  kestra_test::TempDir tmp;
  const Outcome run = RunTool(
      "kestra", {"--content", std::string(KESTRA_SOURCE_DIR) + "/content/starter", "--fps", "1000", "--seconds", "60"},
      tmp.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("built "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ok    heroes"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("kestra: every stage succeeded"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[Warning]"), std::string::npos) << run.output;
  EXPECT_TRUE(IsEmptyFolder(tmp.path())) << "the temporary package is left behind";
}

// A content folder that does not build: its errors are printed, the run does not start, nothing is left.
TEST(HostTools, ContentThatDoesNotBuildPrintsItsErrors) {
  kestra_test::TempDir content;
  kestra_test::TempDir tmp;
  std::ofstream(content / "build.json") << R"({"bundles": [{"name": "lua/main", "files": ["lua/main.lua"]}]})";
  struct Case {
    const char* name;
    std::string folder;
    const char* error;
  };
  for (const Case& c : {Case{"a missing file", content.path(), "lua/main.lua"},
                        Case{"no build file", content / "none", "cannot open the build file"}}) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunTool("kestra", {"--content", c.folder, "--fps", "1000", "--frames", "100"}, tmp.path());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("does not build"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("run 1"), std::string::npos) << "a run started:\n" << run.output;
    EXPECT_TRUE(IsEmptyFolder(tmp.path()));
  }
}
