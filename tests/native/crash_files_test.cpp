/*
 * Tests the crash report files directly. write_crash_report names each file by the crash time in
 * milliseconds and writes the version, place and message; take_crash_reports reads the files back
 * and deletes them; crash_dir picks the folder from LOCALAPPDATA or the temporary folder. Several
 * tests plant links, other users' entries or loose permissions along the folder chain and check
 * that nothing is read, written or deleted through them. Each test works in its own TempFolder,
 * and tests that need another user's uid run only as root.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "crash/crash_dir.h"
#include "crash/crash_report.h"
#include "crash/take_crash_reports.h"
#include "temp_folder.h"

using namespace std::chrono_literals;
using parlune::crash::CrashInfo;
using parlune::crash::write_crash_report;

namespace {

// Tests add offsets to the clock's epoch so file names are predictable; for example, epoch plus 5
// ms gives 5.txt.
constexpr std::chrono::system_clock::time_point kEpoch{};

namespace fs = std::filesystem;

fs::path crashes_below(const fs::path& base) { return base / "Tarnwick Live" / "crashes"; }

// The crash folder as the writer makes it: private to this user.
fs::path make_crash_folder(const fs::path& base) {
  const fs::path folder = crashes_below(base);
  fs::create_directories(folder);
  // Modes are set explicitly because create_directories follows the umask, and the reader refuses
  // a folder open to others.
  fs::permissions(folder.parent_path(), fs::perms::owner_all);
  fs::permissions(folder, fs::perms::owner_all);
  return folder;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted so comparisons do not depend on directory listing order.
  std::sort(names.begin(), names.end());
  return names;
}

// 1'700'000'000'123 ms plus 999 µs names the file 1700000000123.txt: the microseconds are dropped,
// not rounded up.
TEST(WriteCrashReport, WritesTheTextIntoAFileNamedByTheTime) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"src/app/setup.cpp", 149, 58, "window icon"},
                     kEpoch + 1'700'000'000'123ms + 999us);
  const auto folder = crashes_below(temp.path());  // made with its parents
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"1700000000123.txt"});
  EXPECT_EQ(read_file(folder / "1700000000123.txt"), "v0.1.0 panicked at src/app/setup.cpp:149:58:\nwindow icon");
}

// A nullopt message drops both the trailing colon and the second line.
TEST(WriteCrashReport, LeavesOutTheMessageWhenThePayloadIsNotText) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"lib/x.cpp", 7, 1, std::nullopt}, kEpoch + 5ms);
  EXPECT_EQ(read_file(crashes_below(temp.path()) / "5.txt"), "v0.1.0 panicked at lib/x.cpp:7:1");
}

TEST(WriteCrashReport, KeepsTheMessageAsItIsTrailingLineBreakIncluded) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 2, "ünïcode\nsecond line\n"}, kEpoch + 5ms);
  EXPECT_EQ(read_file(crashes_below(temp.path()) / "5.txt"), "v0.1.0 panicked at a.cpp:1:2:\nünïcode\nsecond line\n");
}

// Times before the epoch clamp to zero instead of giving a negative name.
TEST(WriteCrashReport, AClockBefore1970GivesZero) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 1, "early"}, kEpoch - 10s);
  EXPECT_EQ(names_in(crashes_below(temp.path())), std::vector<std::string>{"0.txt"});
}

// Both times fall in millisecond 42, so the second report replaces the first, and its shorter text
// leaves no tail of the longer one.
TEST(WriteCrashReport, TheLaterOfTwoCrashesInOneMillisecondWins) {
  TempFolder temp;
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 1, "a much longer first message"}, kEpoch + 42ms);
  write_crash_report(temp.path(), CrashInfo{"b.cpp", 2, 2, "second"}, kEpoch + 42ms + 500us);
  const auto folder = crashes_below(temp.path());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"42.txt"});
  EXPECT_EQ(read_file(folder / "42.txt"), "v0.1.0 panicked at b.cpp:2:2:\nsecond");
}

// A symlink named like the next report must be replaced, not written through; the victim file it
// points at keeps its content.
TEST(WriteCrashReport, ReplacesALinkPlantedInTheFolderWithoutFollowingIt) {
  TempFolder temp;
  const auto folder = make_crash_folder(temp.path());
  write_file(temp.path() / "victim", "keep me");
  fs::create_symlink(temp.path() / "victim", folder / "9.txt");
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 1, "boom"}, kEpoch + 9ms);
  EXPECT_EQ(read_file(temp.path() / "victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(folder / "9.txt"));
  EXPECT_EQ(read_file(folder / "9.txt"), "v0.1.0 panicked at a.cpp:1:1:\nboom");
}

// With umask 0, files would be created open to all, so the writer must set owner-only modes
// itself: 0700 for both folders and 0600 for the file.
TEST(WriteCrashReport, MakesItsFoldersAndFilesPrivateWhateverTheUmask) {
  TempFolder temp;
  const mode_t old_mask = umask(0);
  write_crash_report(temp.path(), CrashInfo{"a.cpp", 1, 1, "boom"}, kEpoch + 3ms);
  umask(old_mask);
  const auto folder = crashes_below(temp.path());
  EXPECT_EQ(fs::status(folder.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder / "3.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(TakeCrashReports, ReturnsTextsInListingOrderDeletesThemAndKeepsTheRest) {
  TempFolder temp;
  const auto folder = make_crash_folder(temp.path());
  write_file(folder / "100.txt", "v0.1.0 panicked at a.cpp:1:1:\nfirst");
  write_file(folder / "200.txt", "v0.1.0 panicked at b.cpp:2:2");
  write_file(folder / "notes", "any name is taken: ✓");
  write_file(folder / "300.txt", "v0.1.0 panicked at c.cpp:3:3:\n\xC3\x28 broken");
  fs::create_directory(folder / "400.txt");
  std::vector<std::string> expected;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name != "300.txt" && name != "400.txt") expected.push_back(read_file(entry.path()));
  }

  EXPECT_EQ(parlune::crash::take_crash_reports(temp.path()), expected);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"300.txt", "400.txt"}));
  // A second call finds nothing, which shows that the returned files were deleted.
  EXPECT_TRUE(parlune::crash::take_crash_reports(temp.path()).empty());
}

// One byte over kMaxCrashFileBytes: the file is neither returned nor deleted.
TEST(TakeCrashReports, LeavesAnOversizedFileUnread) {
  TempFolder temp;
  const auto folder = make_crash_folder(temp.path());
  write_file(folder / "1.txt", std::string(parlune::crash::kMaxCrashFileBytes + 1, 'x'));
  EXPECT_TRUE(parlune::crash::take_crash_reports(temp.path()).empty());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"1.txt"});
}

// Reading must not create any folder on the way.
TEST(TakeCrashReports, AMissingFolderGivesNothingAndIsNotCreated) {
  TempFolder temp;
  EXPECT_TRUE(parlune::crash::take_crash_reports(temp.path()).empty());
  EXPECT_FALSE(fs::exists(temp.path() / "Tarnwick Live"));
}

// Another user's uid, for files and folders planted by someone else; none when we cannot give any away.
std::optional<uid_t> other_user() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

// lchown changes a link itself rather than its target, and a gid of -1 keeps the group.
void give_away(const fs::path& path, uid_t uid) { ASSERT_EQ(lchown(path.c_str(), uid, static_cast<gid_t>(-1)), 0) << path; }

// Every entry below root with its kind, owner and bytes, links not followed: what "nothing changed" means here.
std::string listing(const fs::path& root) {
  std::string out;
  std::vector<fs::path> all;
  for (const auto& e : fs::recursive_directory_iterator(root)) all.push_back(e.path());
  std::sort(all.begin(), all.end());
  for (const auto& path : all) {
    struct stat st {};
    // lstat records a link's own mode and owner, not its target's.
    lstat(path.c_str(), &st);
    out += path.lexically_relative(root).string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
    if (S_ISREG(st.st_mode)) out += " " + read_file(path);
    out += "\n";
  }
  return out;
}

struct PlantedChain {
  const char* name;
  bool needs_other_user;
  // Plants the chain below base; `outside` is a folder a link may point at.
  void (*plant)(const fs::path& base, const fs::path& outside, uid_t other);
};

void PrintTo(const PlantedChain& c, std::ostream* os) { *os << c.name; }

class CrashFolderChain : public ::testing::TestWithParam<PlantedChain> {};

// Someone else made the chain in the shared temporary folder, or left it open to others: nothing
// is read from it, written into it or deleted from it, and the refusal is said on stderr.
TEST_P(CrashFolderChain, IsNeitherReadNorWrittenWhenItIsNotOursAlone) {
  const PlantedChain& c = GetParam();
  const auto other = other_user();
  if (c.needs_other_user && !other) GTEST_SKIP() << "needs root to plant another user's folder";
  TempFolder temp;
  const fs::path base = temp.path() / "tmp";
  const fs::path outside = temp.path() / "elsewhere";
  fs::create_directories(base);
  fs::create_directories(outside);
  // A file outside base that some links target; listing covers it, so any read-induced change or
  // write to it fails the comparison.
  write_file(outside / "id_ed25519", "PRIVATE KEY");
  c.plant(base, outside, other.value_or(0));
  // A snapshot of everything under temp, outside included, taken before both calls.
  const std::string before = listing(temp.path());

  ::testing::internal::CaptureStderr();
  const auto texts = parlune::crash::take_crash_reports(base);
  write_crash_report(base, CrashInfo{"a.cpp", 1, 1, "boom"}, kEpoch + 77ms);
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(listing(temp.path()), before);
  // The refusal names the Tarnwick Live folder below base, whichever link of the chain was at
  // fault.
  EXPECT_NE(said.find("crash folder refused: " + base.string() + "/Tarnwick Live"), std::string::npos) << said;
}

void plant_own_text(const fs::path& folder) { write_file(folder / "1.txt", "v0.1.0 panicked at x.cpp:1:1:\nplanted"); }

// Each case plants one flaw: a folder open to all or to the group, a folder or file owned by
// another user, a folder that is a symlink, or crashes being a regular file.
INSTANTIATE_TEST_SUITE_P(
    Planted, CrashFolderChain,
    ::testing::Values(
        PlantedChain{"top_open_to_all", false,
                     [](const fs::path& base, const fs::path&, uid_t) {
                       plant_own_text(make_crash_folder(base));
                       fs::permissions(base / "Tarnwick Live", fs::perms::all);
                     }},
        PlantedChain{"crashes_writable_by_the_group", false,
                     [](const fs::path& base, const fs::path&, uid_t) {
                       const auto folder = make_crash_folder(base);
                       plant_own_text(folder);
                       fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all);
                     }},
        PlantedChain{"top_of_another_user", true,
                     [](const fs::path& base, const fs::path&, uid_t other) {
                       const auto folder = make_crash_folder(base);
                       plant_own_text(folder);
                       give_away(folder.parent_path(), other);
                     }},
        PlantedChain{"crashes_of_another_user", true,
                     [](const fs::path& base, const fs::path&, uid_t other) {
                       const auto folder = make_crash_folder(base);
                       write_file(folder / "1.txt", "v0.1.0 panicked at x.cpp:1:1:\nplanted");
                       give_away(folder / "1.txt", other);
                       give_away(folder, other);
                     }},
        PlantedChain{"top_is_a_link", false,
                     [](const fs::path& base, const fs::path& outside, uid_t) {
                       // Given outside as its template, create_directory copies outside's
                       // attributes; the mode is then made private so that only the link is wrong.
                       fs::create_directory(outside / "crashes", outside);
                       fs::permissions(outside / "crashes", fs::perms::owner_all);
                       fs::create_symlink(outside / "id_ed25519", outside / "crashes" / "1.txt");
                       // The top folder is a link to outside, where a crashes folder that would
                       // otherwise pass holds a link to the key file.
                       fs::create_directory_symlink(outside, base / "Tarnwick Live");
                     }},
        PlantedChain{"crashes_is_a_link", false,
                     [](const fs::path& base, const fs::path& outside, uid_t) {
                       fs::create_directory(base / "Tarnwick Live");
                       fs::permissions(base / "Tarnwick Live", fs::perms::owner_all);
                       fs::create_directory_symlink(outside, base / "Tarnwick Live" / "crashes");
                     }},
        PlantedChain{"crashes_is_a_file", false,
                     [](const fs::path& base, const fs::path&, uid_t) {
                       fs::create_directory(base / "Tarnwick Live");
                       fs::permissions(base / "Tarnwick Live", fs::perms::owner_all);
                       write_file(base / "Tarnwick Live" / "crashes", "v0.1.0 panicked at x.cpp:1:1");
                     }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Our own folder with entries we did not make: each is removed, nothing it points at is read or
// touched, and only the real crash text comes back.
TEST(TakeCrashReports, RemovesLinksAndOtherUsersFilesUnread) {
  TempFolder temp;
  const auto folder = make_crash_folder(temp.path());
  const fs::path secret = temp.path() / "id_ed25519";
  const fs::path secret_folder = temp.path() / "ssh";
  // The secrets begin with the version text, so a check on that prefix alone would not reject
  // them.
  write_file(secret, "v0.1.0 PRIVATE KEY");
  fs::create_directory(secret_folder);
  write_file(secret_folder / "config", "v0.1.0 keep");
  fs::create_symlink(secret, folder / "1.txt");
  // A hard link looks like an ordinary file owned by us; the expected result shows it must still
  // be refused unread.
  fs::create_hard_link(secret, folder / "2.txt");
  fs::create_symlink(temp.path() / "nowhere", folder / "3.txt");
  fs::create_directory_symlink(secret_folder, folder / "4.txt");
  write_file(folder / "5.txt", "v0.1.0 panicked at own.cpp:5:5");
  if (const auto other = other_user()) {
    write_file(folder / "6.txt", "v0.1.0 panicked at planted.cpp:6:6");
    give_away(folder / "6.txt", *other);
    fs::create_symlink(secret, folder / "7.txt");
    give_away(folder / "7.txt", *other);
  }

  EXPECT_EQ(parlune::crash::take_crash_reports(temp.path()), std::vector<std::string>{"v0.1.0 panicked at own.cpp:5:5"});
  // Rejected entries are removed too, leaving the folder empty.
  EXPECT_TRUE(names_in(folder).empty());
  EXPECT_EQ(read_file(secret), "v0.1.0 PRIVATE KEY");
  EXPECT_EQ(read_file(secret_folder / "config"), "v0.1.0 keep");
}

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedEnv {
 public:
  // Remembers the previous value, if any, so the destructor restores set versus unset exactly.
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

// Each inner scope restores LOCALAPPDATA on exit, so later cases see only what they set.
TEST(CrashDir, LiesBelowLocalAppDataOrElseTheTemporaryFolder) {
  TempFolder temp;
  {
    ScopedEnv local("LOCALAPPDATA", temp.path().string() + "/local");
    EXPECT_EQ(parlune::crash::crash_dir(), temp.path() / "local" / "Tarnwick Live" / "crashes");
  }
  // TMPDIR points into the test folder, so the fallback lands there instead of the system
  // temporary folder.
  ScopedEnv tmp("TMPDIR", temp.path().string());
  {
    // Set but empty is no folder: the reports would land below the current folder.
    ScopedEnv local("LOCALAPPDATA", "");
    EXPECT_EQ(parlune::crash::crash_dir(), temp.path() / "Tarnwick Live" / "crashes");
  }
  // Unset entirely behaves like set but empty.
  ScopedEnv local("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(parlune::crash::crash_dir(), temp.path() / "Tarnwick Live" / "crashes");

  // The hook's writer and the command meet in the same place.
  write_crash_report(parlune::crash::crash_base(), CrashInfo{"a.cpp", 1, 1, "here"}, kEpoch + 1ms);
  EXPECT_EQ(parlune::crash::take_crash_reports(), std::vector<std::string>{"v0.1.0 panicked at a.cpp:1:1:\nhere"});
}

}  // namespace
