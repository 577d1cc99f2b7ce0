// Crashes a real child process and reads the crash text it leaves.
#include <gtest/gtest.h>

#include <regex>

#include "test_support.h"

namespace {

// One way of crashing the child: the mode passed to it, the exit code it must end with, and
// patterns for its crash text and its previous handler's output.
struct CrashCase {
  const wchar_t* mode;
  DWORD exit_code;
  const char* text_pattern;      // the whole crash text
  const char* previous_handler;  // what the handler installed before the hook prints
};

// Names each case by its mode in test output; the character-by-character copy keeps these ASCII
// modes intact.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << std::string(c.mode, c.mode + wcslen(c.mode)); }

class CrashCapture : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashCapture, LeavesOneCrashTextAndRunsThePreviousHandler) {
  const CrashCase& c = GetParam();
  // A folder name with non-ASCII letters, so the crash file's path must survive characters outside
  // ASCII.
  TempFolder local(L"parlune-\u00C7\u0131k\u0131\u015F");
  // The child takes its local application data folder from this variable, so its crash file lands
  // inside the temporary folder.
  ScopedEnvironment local_app_data(L"LOCALAPPDATA", local.path().wstring());
  const ChildResult child = run_child({L"crash", c.mode});

  EXPECT_EQ(child.exit_code, c.exit_code) << child.output;
  EXPECT_NE(child.output.find(c.previous_handler), std::string::npos) << child.output;
  const auto files = files_in(local.path() / L"Tarnwick Live" / L"crashes");
  // Exactly one file: the crash wrote its text once.
  ASSERT_EQ(files.size(), 1u) << child.output;
  // The name is a positive decimal with no leading zero, such as "1712.txt"; "0.txt" or "012.txt"
  // would fail.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("[1-9][0-9]*\\.txt"))) << files[0];
  const std::string text = read_file(files[0]);
  EXPECT_TRUE(std::regex_match(text, std::regex(c.text_pattern))) << text;
}

// The access violation ends the child with the exception code itself, 0xC0000005, while the thrown
// exception and the failed check both end with exit code 3.
INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashCapture,
    ::testing::Values(
        CrashCase{L"access-violation", 0xC0000005,
                  "v0\\.1\\.0 panicked at [^\n]*os_crash_win\\.cpp:[0-9]+:[0-9]+:\nfatal exception EXCEPTION_ACCESS_VIOLATION",
                  "previous filter ran"},
        CrashCase{L"exception", 3, "v0\\.1\\.0 panicked at [^\n]*crash_hook\\.cpp:[0-9]+:[0-9]+:\nboom from the child",
                  "previous terminate handler ran"},
        CrashCase{L"check", 3, "v0\\.1\\.0 panicked at [^\n]*win_child\\.cpp:[0-9]+:[0-9]+:\nledger out of balance",
                  "previous terminate handler ran"}),
    [](const auto& param_info) {
      std::string name;
      // Hyphens are dropped because test names take only letters, digits and underscores:
      // "access-violation" becomes "accessviolation".
      for (const wchar_t* c = param_info.param.mode; *c != 0; ++c)
        if (*c != L'-') name += static_cast<char>(*c);
      return name;
    });

}  // namespace
