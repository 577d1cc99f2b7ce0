#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "crash/crash_dir.h"
#include "crash/crash_report.h"
#include "crash/take_crash_reports.h"
#include "crash/utf8.h"
#include "temp_folder.h"

using namespace std::chrono_literals;
using parlune::crash::CrashInfo;
using parlune::crash::write_crash_report;

namespace {

constexpr std::chrono::system_clock::time_point kEpoch{};

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteCrashReport, WritesTheTextIntoAFileNamedByTheTime) {
  TempFolder temp;
  const auto folder = temp.path() / "Tarnwick Live" / "crashes";  // parents are created
  write_crash_report(folder, CrashInfo{"src/app/setup.cpp", 149, 58, "window icon"},
                     kEpoch + 1'700'000'000'123ms + 999us);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"1700000000123.txt"});
  EXPECT_EQ(read_file(folder / "1700000000123.txt"), "v0.1.0 panicked at src/app/setup.cpp:149:58:\nwindow icon");
}

TEST(WriteCrashReport, LeavesOutTheMessageWhenThePayloadIsNotText) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"lib/x.cpp", 7, 1, std::nullopt}, kEpoch + 5ms);
  EXPECT_EQ(read_file(temp.path() / "5.txt"), "v0.1.0 panicked at lib/x.cpp:7:1");
}

TEST(WriteCrashReport, KeepsTheMessageAsItIsTrailingLineBreakIncluded) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 2, "ünïcode\nsecond line\n"}, kEpoch + 5ms);
  EXPECT_EQ(read_file(temp.path() / "5.txt"), "v0.1.0 panicked at a.cpp:1:2:\nünïcode\nsecond line\n");
}

TEST(WriteCrashReport, AClockBefore1970GivesZero) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 1, "early"}, kEpoch - 10s);
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"0.txt"});
}

TEST(WriteCrashReport, TheLaterOfTwoCrashesInOneMillisecondWins) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 1, "a much longer first message"}, kEpoch + 42ms);
  write_crash_report(temp.path(), CrashInfo{"b.cpp", 2, 2, "second"}, kEpoch + 42ms + 500us);
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"42.txt"});
  EXPECT_EQ(read_file(temp.path() / "42.txt"), "v0.1.0 panicked at b.cpp:2:2:\nsecond");
}

TEST(WriteCrashReport, DoesNotFollowALinkPlantedInTheFolder) {
  TempFolder temp;
  write_file(temp.path() / "victim", "keep me");
  std::filesystem::create_symlink(temp.path() / "victim", temp.path() / "9.txt");
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 1, "boom"}, kEpoch + 9ms);
  EXPECT_EQ(read_file(temp.path() / "victim"), "keep me");
}

TEST(TakeCrashReports, ReturnsTextsInListingOrderDeletesThemAndKeepsTheRest) {
  TempFolder temp;
  const auto& folder = temp.path();
  write_file(folder / "100.txt", "v0.1.0 panicked at a.cpp:1:1:\nfirst");
  write_file(folder / "200.txt", "v0.1.0 panicked at b.cpp:2:2");
  write_file(folder / "notes", "any name is taken: ✓");
  write_file(folder / "300.txt", "v0.1.0 panicked at c.cpp:3:3:\n\xC3\x28 broken");
  std::filesystem::create_directory(folder / "400.txt");
  std::vector<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name != "300.txt" && name != "400.txt") expected.push_back(read_file(entry.path()));
  }

  EXPECT_EQ(parlune::crash::take_crash_reports(folder), expected);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"300.txt", "400.txt"}));
  EXPECT_TRUE(parlune::crash::take_crash_reports(folder).empty());
}

TEST(TakeCrashReports, LeavesAnOversizedFileUnread) {
  TempFolder temp;
  write_file(temp.path() / "1.txt", std::string(parlune::crash::kMaxCrashFileBytes + 1, 'x'));
  EXPECT_TRUE(parlune::crash::take_crash_reports(temp.path()).empty());
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"1.txt"});
}

TEST(TakeCrashReports, AMissingFolderGivesNothingAndIsNotCreated) {
  TempFolder temp;
  EXPECT_TRUE(parlune::crash::take_crash_reports(temp.path() / "crashes").empty());
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "crashes"));
}

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(CrashDir, LiesBelowLocalAppDataOrElseTheTemporaryFolder) {
  TempFolder temp;
  {
    ScopedEnv local("LOCALAPPDATA", temp.path().string() + "/local");
    EXPECT_EQ(parlune::crash::crash_dir(), temp.path() / "local" / "Tarnwick Live" / "crashes");
  }
  ScopedEnv local("LOCALAPPDATA", std::nullopt);
  ScopedEnv tmp("TMPDIR", temp.path().string());
  EXPECT_EQ(parlune::crash::crash_dir(), temp.path() / "Tarnwick Live" / "crashes");

  // The hook's writer and the command meet in the same place.
  write_crash_report(parlune::crash::crash_dir(), CrashInfo{"a.cpp", 1, 1, "here"}, kEpoch + 1ms);
  EXPECT_EQ(parlune::crash::take_crash_reports(), std::vector<std::string>{"v0.1.0 panicked at a.cpp:1:1:\nhere"});
}

struct Utf8Case {
  const char* name;
  std::string_view bytes;
  bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, AcceptsOnlyWellFormedText) { EXPECT_EQ(parlune::crash::is_valid_utf8(GetParam().bytes), GetParam().valid); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8,
    ::testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "panicked at a:1:2", true},
                      Utf8Case{"two_three_four_bytes", "\xC3\xA7 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
                      Utf8Case{"highest_code_point", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"nul_inside", std::string_view("a\0b", 3), true},
                      Utf8Case{"lone_continuation", "\x80", false}, Utf8Case{"overlong_slash", "\xC0\xAF", false},
                      Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false}, Utf8Case{"above_10FFFF", "\xF4\x90\x80\x80", false},
                      Utf8Case{"cut_short", "ok \xE2\x82", false}, Utf8Case{"latin1", "caf\xE9", false},
                      Utf8Case{"bad_third_byte", "\xE2\x82\x41", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
