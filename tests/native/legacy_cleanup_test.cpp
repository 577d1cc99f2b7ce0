/*
 * Tests cleanup_legacy_install, which removes what a former installation left in a home. The
 * fixture builds that home in a temporary folder and injects three callbacks: environment lookup
 * reads a map, the program path is a chosen value, and the registry tool only records its
 * arguments. A table of cases changes the fixture and checks which of the former folder and the
 * two shortcuts remain, and whether the three registry deletions ran. Further tests cover links,
 * which are removed without being followed, the kept crash folder, and a run against the real
 * process environment whose crash text must still be collected afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "cleanup/legacy_install.h"
#include "crash/take_crash_reports.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using parlune::cleanup::cleanup_legacy_install;

namespace {

using RegRuns = std::vector<std::vector<std::string>>;

// The registry calls are compared whole and in this order, so adding, reordering or changing any
// argument fails every case that expects them.
const RegRuns kExpectedRuns = {
    {"delete", "HKCU\\Software\\Oskerfell\\Tarnwick Live", "/f"},
    {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick Live", "/f"},
    {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Tarnwick Live", "/f"},
};

std::string upper(std::string text) {
  // Goes through unsigned char so toupper never receives a negative value. Only ASCII letters
  // change, which is enough to build a differently cased spelling of the path.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A throw-away home with everything the former installation leaves behind.
struct FormerInstall {
  // Members are initialized in declaration order, so root has to come first because every path
  // below it is built from it.
  TempFolder root;
  fs::path local = root.path() / "Local";
  fs::path roaming = root.path() / "Roaming";
  fs::path profile = root.path() / "Profile";
  fs::path former = local / "Tarnwick Live";
  fs::path start_menu_link = roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Tarnwick Live.lnk";
  fs::path desktop_link = profile / "Desktop" / "Tarnwick Live.lnk";
  // The map stands in for the process environment, so cases can erase a name or set it to an empty
  // path.
  std::map<std::string, fs::path> env{{"LOCALAPPDATA", local}, {"APPDATA", roaming}, {"USERPROFILE", profile}};
  // By default the running program sits outside the former folder, so nothing stops that folder
  // from being removed.
  std::optional<fs::path> executable = root.path() / "Programs" / "Parlune" / "parlune.exe";
  RegRuns runs;

  FormerInstall() {
    fs::create_directories(former / "data");
    write_file(former / "Tarnwick Live.exe", "old program");
    write_file(former / "data" / "settings.json", "{}");
    fs::create_directories(start_menu_link.parent_path());
    fs::create_directories(desktop_link.parent_path());
    write_file(start_menu_link, "link");
    write_file(desktop_link, "link");
  }

  // A folder beside the former installation holding keep.txt, for links to point at.
  fs::path outside_folder() {
    const fs::path outside = root.path() / "Elsewhere";
    fs::create_directories(outside);
    write_file(outside / "keep.txt", "mine");
    return outside;
  }

  void run() {
    cleanup_legacy_install({
        .environment = [this](const char* name) -> std::optional<fs::path> {
          const auto it = env.find(name);
          if (it == env.end()) return std::nullopt;
          return it->second;
        },
        .executable_path = [this] { return executable; },
        .run_reg = [this](const std::vector<std::string>& args) { runs.push_back(args); },
        .crash_folder = former / "crashes",
    });
  }
};

// Each flag is true when that item should still exist after the run.
struct Expect {
  bool former_stays;
  bool start_menu_link_stays;
  bool desktop_link_stays;
  bool registry_runs;
};

struct Case {
  const char* name;
  // A plain function pointer takes the captureless lambdas of the table.
  void (*arrange)(FormerInstall&);
  Expect expect;
};

// The cases show several rules. An empty LOCALAPPDATA is treated like a missing one. The registry
// runs even when the folder stays. A program path matches the folder regardless of letter case but
// not by a shared name prefix. A file with the folder's name is kept. Each shortcut is removed
// only when its own variable is set.
const Case kCases[] = {
    {"everything left behind is removed", [](FormerInstall&) {}, {false, false, false, true}},
    {"LOCALAPPDATA unset touches nothing at all", [](FormerInstall& f) { f.env.erase("LOCALAPPDATA"); },
     {true, true, true, false}},
    {"an empty LOCALAPPDATA counts as unset", [](FormerInstall& f) { f.env["LOCALAPPDATA"] = ""; },
     {true, true, true, false}},
    {"the program running from the former folder keeps it",
     [](FormerInstall& f) { f.executable = f.former / "bin" / "parlune.exe"; }, {true, false, false, true}},
    {"the same, spelled in other letter case",
     [](FormerInstall& f) { f.executable = fs::path(upper(f.former.string())) / "parlune.exe"; },
     {true, false, false, true}},
    {"a program whose path cannot be told counts as outside", [](FormerInstall& f) { f.executable.reset(); },
     {false, false, false, true}},
    {"a program in a sibling folder with a longer name counts as outside",
     [](FormerInstall& f) { f.executable = f.local / "Tarnwick Live 2" / "parlune.exe"; }, {false, false, false, true}},
    {"a file named like the folder stays",
     [](FormerInstall& f) {
       fs::remove_all(f.former);
       write_file(f.former, "not a folder");
     },
     {true, false, false, true}},
    {"only USERPROFILE set removes only the desktop shortcut", [](FormerInstall& f) { f.env.erase("APPDATA"); },
     {false, true, false, true}},
    {"only APPDATA set removes only the start-menu shortcut", [](FormerInstall& f) { f.env.erase("USERPROFILE"); },
     {false, false, true, true}},
};

TEST(LegacyCleanup, FollowsEveryRule) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case means no case sees files or recorded runs left by another.
    FormerInstall f;
    c.arrange(f);
    f.run();
    EXPECT_EQ(fs::exists(f.former), c.expect.former_stays);
    EXPECT_EQ(fs::exists(f.start_menu_link), c.expect.start_menu_link_stays);
    EXPECT_EQ(fs::exists(f.desktop_link), c.expect.desktop_link_stays);
    // Registry runs either match kExpectedRuns exactly or there were none.
    EXPECT_EQ(f.runs, c.expect.registry_runs ? kExpectedRuns : RegRuns{});
  }
}

TEST(LegacyCleanup, NoFormerInstallationStillRunsTheRegistryToolQuietly) {
  FormerInstall f;
  // With every folder gone the registry deletions still run, and the call must not fail.
  fs::remove_all(f.root.path() / "Local");
  fs::remove_all(f.root.path() / "Roaming");
  fs::remove_all(f.root.path() / "Profile");
  f.run();
  EXPECT_EQ(f.runs, kExpectedRuns);
}

TEST(LegacyCleanup, RemovesLinksInsideWithoutFollowingThem) {
  FormerInstall f;
  const fs::path outside = f.outside_folder();
  // One link to a folder and one to a file are placed inside, and their targets must survive the
  // removal.
  fs::create_directory_symlink(outside, f.former / "linked-folder");
  fs::create_symlink(outside / "keep.txt", f.former / "linked-file");
  f.run();
  EXPECT_FALSE(fs::exists(f.former));
  EXPECT_EQ(read_file(outside / "keep.txt"), "mine");
}

TEST(LegacyCleanup, KeepsTheCrashFolderAndItsFiles) {
  FormerInstall f;
  fs::create_directories(f.former / "crashes");
  write_file(f.former / "crashes" / "1700000000", "v0.1.0 panicked at a.cpp:1:1:\nboom");
  f.run();
  // The crash text survives byte for byte while the rest of the former folder and the desktop
  // shortcut are removed.
  EXPECT_EQ(read_file(f.former / "crashes" / "1700000000"), "v0.1.0 panicked at a.cpp:1:1:\nboom");
  EXPECT_FALSE(fs::exists(f.former / "Tarnwick Live.exe"));
  EXPECT_FALSE(fs::exists(f.former / "data"));
  EXPECT_FALSE(fs::exists(f.desktop_link));
}

TEST(LegacyCleanup, AFormerFolderThatIsALinkLosesOnlyTheLink) {
  FormerInstall f;
  const fs::path outside = f.root.path() / "Elsewhere";
  fs::rename(f.former, outside);
  fs::create_directory_symlink(outside, f.former);
  f.run();
  // symlink_status looks at the link itself, so this checks that the link is gone, not just that
  // its target is unreachable.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.former)));
  // Removing the link must not reach into the folder it pointed to.
  EXPECT_EQ(read_file(outside / "Tarnwick Live.exe"), "old program");
}

TEST(LegacyCleanup, ALinkNamedLikeTheCrashFolderIsStillJustALink) {
  FormerInstall f;
  const fs::path outside = f.outside_folder();
  // A link in the crash folder's place is not treated as the crash folder. It goes with the rest,
  // and its target stays.
  fs::create_directory_symlink(outside, f.former / "crashes");
  f.run();
  EXPECT_FALSE(fs::exists(f.former));
  EXPECT_EQ(read_file(outside / "keep.txt"), "mine");
}

TEST(LegacyCleanup, ACrashTextWrittenBeforeTheCleanUpIsStillCollected) {
  TempFolder local;
  fs::create_directories(local.path() / "Tarnwick Live" / "old");
  // As the crash hook would have made it: the folder is read only when it is ours alone.
  fs::permissions(local.path() / "Tarnwick Live", fs::perms::owner_all);
  const ChildResult child = run_child(PARLUNE_CRASH_CHILD, "exception", local.path());
  // The child must not exit normally with status 0, so either a signal or a nonzero status counts
  // as the expected crash.
  ASSERT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;

  // The real system, aimed at the throw-away folder.
  setenv("LOCALAPPDATA", local.path().c_str(), 1);
  unsetenv("APPDATA");
  unsetenv("USERPROFILE");
  cleanup_legacy_install();
  // Both calls run while LOCALAPPDATA names the temporary folder.
  const auto texts = parlune::crash::take_crash_reports();
  unsetenv("LOCALAPPDATA");

  // The old subfolder is removed, yet exactly one crash text, the one the child wrote, is still
  // returned.
  EXPECT_FALSE(fs::exists(local.path() / "Tarnwick Live" / "old"));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("boom from the child"), std::string::npos) << texts[0];
}

}  // namespace
