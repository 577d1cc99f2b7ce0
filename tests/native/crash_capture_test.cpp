// Crashes real child processes and reads what the crash hook left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

struct ChildResult {
  int status = 0;
  std::string output;  // stdout and stderr together
};

ChildResult run_crash_child(const char* mode, const std::filesystem::path& local_app_data) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("LOCALAPPDATA", local_app_data.c_str(), 1);
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    execl(PARLUNE_CRASH_CHILD, PARLUNE_CRASH_CHILD, mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) files.push_back(entry.path());
  return files;
}

struct CrashCase {
  const char* mode;
  const char* text_pattern;     // the whole crash text
  const char* previous_handler;  // what the handler installed before the hook prints
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.mode; }

class CrashCapture : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashCapture, LeavesOneCrashTextAndRunsThePreviousHandler) {
  const CrashCase& c = GetParam();
  TempFolder local;
  const ChildResult child = run_crash_child(c.mode, local.path());

  EXPECT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
  EXPECT_NE(child.output.find(c.previous_handler), std::string::npos) << child.output;

  const auto files = files_in(local.path() / "Tarnwick Live" / "crashes");
  ASSERT_EQ(files.size(), 1u) << child.output;
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("[1-9][0-9]*\\.txt")))
      << files[0].filename();
  const std::string text = read_file(files[0]);
  EXPECT_TRUE(std::regex_match(text, std::regex(c.text_pattern))) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashCapture,
    ::testing::Values(
        CrashCase{"exception", "v0\\.1\\.0 panicked at /[^\n]*/crash_hook\\.cpp:[0-9]+:[0-9]+:\nboom from the child",
                  "previous terminate handler ran"},
        CrashCase{"non-text", "v0\\.1\\.0 panicked at /[^\n]*/crash_hook\\.cpp:[0-9]+:[0-9]+",
                  "previous terminate handler ran"},
        CrashCase{"worker-thread",
                  "v0\\.1\\.0 panicked at /[^\n]*/crash_hook\\.cpp:[0-9]+:[0-9]+:\nboom on a worker thread",
                  "previous terminate handler ran"},
        CrashCase{"check", "v0\\.1\\.0 panicked at /[^\n]*/crash_child\\.cpp:[0-9]+:[0-9]+:\nledger out of balance",
                  "previous terminate handler ran"},
        CrashCase{"signal", "v0\\.1\\.0 panicked at /[^\n]*/os_crash_posix\\.cpp:[0-9]+:[0-9]+:\nfatal signal SIGSEGV",
                  "previous signal handler ran"}),
    [](const auto& param_info) {
      std::string name = param_info.param.mode;
      std::erase(name, '-');
      return name;
    });

}  // namespace
