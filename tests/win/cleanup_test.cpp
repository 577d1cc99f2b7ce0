// The clean-up of the former installation on Windows' own file system: names compared as Windows
// compares them, and links left as links.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "cleanup/legacy_install.h"
#include "test_support.h"

namespace fs = std::filesystem;
using parlune::cleanup::cleanup_legacy_install;

namespace {

// Binary mode keeps the text byte for byte, so read_file sees no newline translation.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A throw-away user with what the former installation leaves behind.
struct FormerInstall {
  // Every path lives under a fresh temporary root, so each test's files stay inside it.
  TempFolder root{L"parlune-cleanup"};
  fs::path local = root.path() / L"Local";
  fs::path former = local / L"Tarnwick Live";
  fs::path desktop_link = root.path() / L"Profile" / L"Desktop" / L"Tarnwick Live.lnk";
  // By default the running program sits outside the former folder; a test moves it inside to check
  // that the folder is then kept.
  std::optional<fs::path> executable = root.path() / L"Programs" / L"Parlune" / L"parlune.exe";

  FormerInstall() {
    fs::create_directories(former / L"data");
    write_text(former / L"Tarnwick Live.exe", "old program");
    fs::create_directories(desktop_link.parent_path());
    write_text(desktop_link, "link");
  }

  // A folder beside the former installation holding keep.txt, for links to point at.
  fs::path outside_folder() {
    const fs::path outside = root.path() / L"Elsewhere";
    fs::create_directories(outside);
    write_text(outside / L"keep.txt", "mine");
    return outside;
  }

  void run() {
    // Only LOCALAPPDATA and USERPROFILE are given, so any other variable looks unset to the
    // clean-up.
    const std::map<std::string, fs::path> env{{"LOCALAPPDATA", local}, {"USERPROFILE", root.path() / L"Profile"}};
    // run_reg ignores its arguments, so nothing is run, and the crash folder is placed inside the
    // former installation to test that it survives.
    cleanup_legacy_install({
        .environment = [&env](const char* name) -> std::optional<fs::path> {
          const auto it = env.find(name);
          if (it == env.end()) return std::nullopt;
          return it->second;
        },
        .executable_path = [this] { return executable; },
        .run_reg = [](const std::vector<std::string>&) {},
        .crash_folder = former / L"crashes",
    });
  }
};

TEST(LegacyCleanup, KeepsTheFolderTheProgramRunsFromInAnyLetterCase) {
  for (const std::wstring& inside : {std::wstring(L"Tarnwick Live"), std::wstring(L"TARNWICK LIVE"),
                                     std::wstring(L"tarnwick live")}) {
    FormerInstall f;
    // The program path differs from the former folder only in letter case, which Windows treats as
    // the same folder. So the folder and its old program must be kept, while the desktop link
    // still goes.
    f.executable = f.local / inside / L"bin" / L"parlune.exe";
    f.run();
    EXPECT_TRUE(fs::exists(f.former / L"Tarnwick Live.exe"));
    EXPECT_FALSE(fs::exists(f.desktop_link));
  }
}

TEST(LegacyCleanup, KeepsTheCrashFolderAndRemovesTheRest) {
  FormerInstall f;
  fs::create_directories(f.former / L"crashes");
  // The crash file must survive unchanged while the program and data folder around it are removed.
  write_text(f.former / L"crashes" / L"1700000000", "v0.1.0 panicked at a.cpp:1:1:\nboom");
  f.run();
  EXPECT_EQ(read_file(f.former / L"crashes" / L"1700000000"), "v0.1.0 panicked at a.cpp:1:1:\nboom");
  EXPECT_FALSE(fs::exists(f.former / L"Tarnwick Live.exe"));
  EXPECT_FALSE(fs::exists(f.former / L"data"));
}

// Wine removes a link's target where Windows removes the link, so what is checked is only that
// nothing the links point at is lost.
TEST(LegacyCleanup, NeverEmptiesAFolderThroughALinkInside) {
  FormerInstall f;
  const fs::path outside = f.outside_folder();
  // A link inside the former folder points at the outside folder, whose file must still be there
  // after the clean-up.
  ASSERT_TRUE(make_link(outside, f.former / L"linked-folder"));
  f.run();
  EXPECT_EQ(read_file(outside / L"keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(f.former / L"data"));
}

TEST(LegacyCleanup, NeverEmptiesTheTargetOfAFormerFolderThatIsALink) {
  FormerInstall f;
  const fs::path outside = f.root.path() / L"Elsewhere";
  // The former folder becomes a link to the moved real folder, whose program and data must both
  // remain.
  fs::rename(f.former, outside);
  ASSERT_TRUE(make_link(outside, f.former));
  f.run();
  EXPECT_EQ(read_file(outside / L"Tarnwick Live.exe"), "old program");
  EXPECT_TRUE(fs::exists(outside / L"data"));
}

TEST(LegacyCleanup, RemovesTheFormerFolderAndShortcutsOfTheRealUser) {
  FormerInstall f;
  const fs::path start_menu_link =
      f.root.path() / L"Roaming" / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" / L"Tarnwick Live.lnk";
  fs::create_directories(start_menu_link.parent_path());
  write_text(start_menu_link, "link");
  // Called without arguments, the clean-up reads the real environment, so these three variables
  // are pointed at the temporary profile.
  ScopedEnvironment local(L"LOCALAPPDATA", f.local.wstring());
  ScopedEnvironment roaming(L"APPDATA", (f.root.path() / L"Roaming").wstring());
  ScopedEnvironment profile(L"USERPROFILE", (f.root.path() / L"Profile").wstring());
  cleanup_legacy_install();
  EXPECT_FALSE(fs::exists(f.former));
  EXPECT_FALSE(fs::exists(start_menu_link));
  EXPECT_FALSE(fs::exists(f.desktop_link));
  // Only the former folder goes; its parent folder stays.
  EXPECT_TRUE(fs::is_directory(f.local));
}

}  // namespace
