// Crashes real child processes and reads what the crash hook left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"

namespace {

// A missing folder yields an empty list through the ignored error code rather than an exception.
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

// LOCALAPPDATA points at a fresh folder, so the child's crash file is the only file there.
TEST_P(CrashCapture, LeavesOneCrashTextAndRunsThePreviousHandler) {
  const CrashCase& c = GetParam();
  TempFolder local;
  const ChildResult child = run_child(PARLUNE_CRASH_CHILD, c.mode, local.path());

  // Any end other than a clean exit with 0 passes, since the child may die by signal or abort.
  EXPECT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
  // The previous handler's line shows the hook hands over to whatever was installed before it.
  EXPECT_NE(child.output.find(c.previous_handler), std::string::npos) << child.output;

  const auto files = files_in(local.path() / "Tarnwick Live" / "crashes");
  ASSERT_EQ(files.size(), 1u) << child.output;
  // The name must be a positive decimal number without leading zeros, followed by .txt.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("[1-9][0-9]*\\.txt")))
      << files[0].filename();
  const std::string text = read_file(files[0]);
  // The pattern must match the whole text: version, a path ending in the reporting source file,
  // line and column, then the message on its own line when there was one.
  EXPECT_TRUE(std::regex_match(text, std::regex(c.text_pattern))) << text;
}

// Thrown values are reported at crash_hook.cpp, while check reports the caller in crash_child.cpp;
// the int thrown by non-text leaves no message line.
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
      // gtest test names allow only letters, digits and underscores, so the '-' in worker-thread
      // is removed.
      std::string name = param_info.param.mode;
      std::erase(name, '-');
      return name;
    });

}  // namespace
