// Paths as the Windows layer reads and compares them.
#include <gtest/gtest.h>

#include "platform/executable_path.h"
#include "platform/paths.h"
#include "platform/user_dirs.h"
#include "platform/win/plain_path.h"
#include "test_support.h"

namespace fs = std::filesystem;
using parlune::platform::win::plain_path;

namespace {

// A path as given and the form plain_path must return for it.
struct PlainCase {
  const wchar_t* path;
  const wchar_t* plain;
};

class PlainPath : public ::testing::TestWithParam<PlainCase> {};

// Cases where the plain form would mean a different file keep the prefix: device names such as nul
// and COM1.txt, a trailing dot or space, .., a forward slash, |, a volume path and a UNC path with
// no server.
TEST_P(PlainPath, DropsTheVerbatimPrefixOnlyWhereThePlainFormNamesTheSameFile) {
  EXPECT_EQ(plain_path(GetParam().path), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainPath,
    ::testing::Values(
        PlainCase{L"\\\\?\\C:\\Program Files\\Parlune\\parlune.exe", L"C:\\Program Files\\Parlune\\parlune.exe"},
        PlainCase{L"\\\\?\\UNC\\server\\share\\parlune.exe", L"\\\\server\\share\\parlune.exe"},
        PlainCase{L"C:\\Apps\\parlune.exe", L"C:\\Apps\\parlune.exe"},
        PlainCase{L"\\\\?\\C:\\Apps\\nul\\parlune.exe", L"\\\\?\\C:\\Apps\\nul\\parlune.exe"},
        PlainCase{L"\\\\?\\C:\\Apps\\COM1.txt\\parlune.exe", L"\\\\?\\C:\\Apps\\COM1.txt\\parlune.exe"},
        PlainCase{L"\\\\?\\C:\\Apps.\\parlune.exe", L"\\\\?\\C:\\Apps.\\parlune.exe"},
        PlainCase{L"\\\\?\\C:\\Apps \\parlune.exe", L"\\\\?\\C:\\Apps \\parlune.exe"},
        PlainCase{L"\\\\?\\C:\\Apps\\..\\parlune.exe", L"\\\\?\\C:\\Apps\\..\\parlune.exe"},
        PlainCase{L"\\\\?\\C:\\Apps/x\\parlune.exe", L"\\\\?\\C:\\Apps/x\\parlune.exe"},
        PlainCase{L"\\\\?\\C:\\a|b\\parlune.exe", L"\\\\?\\C:\\a|b\\parlune.exe"},
        PlainCase{L"\\\\?\\Volume{0a1b}\\parlune.exe", L"\\\\?\\Volume{0a1b}\\parlune.exe"},
        PlainCase{L"\\\\?\\UNC\\\\share\\parlune.exe", L"\\\\?\\UNC\\\\share\\parlune.exe"}));

// Without the four-character prefix the long path is 315 characters, past MAX_PATH of 260, and
// keeps its prefix; the shorter one is 255 characters and loses it.
TEST(PlainPath, KeepsThePrefixWhenThePathIsTooLongWithoutIt) {
  const std::wstring long_path = L"\\\\?\\C:\\" + std::wstring(300, L'a') + L"\\parlune.exe";
  EXPECT_EQ(plain_path(long_path), long_path);
  const std::wstring fits = L"\\\\?\\C:\\" + std::wstring(240, L'a') + L"\\parlune.exe";
  // substr(4) removes exactly the four prefix characters.
  EXPECT_EQ(plain_path(fits), fits.substr(4));
}

// The path of the running test executable, checked in the form callers see: absolute, without the
// verbatim prefix, and an existing file.
TEST(ExecutablePath, IsTheRunningProgramInPlainForm) {
  const auto path = parlune::platform::executable_path();
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->is_absolute());
  EXPECT_NE(path->wstring().substr(0, 4), L"\\\\?\\");
  EXPECT_EQ(path->filename(), L"parlune_windows_tests.exe");
  EXPECT_TRUE(fs::is_regular_file(*path));
}

// A non-ASCII value must come back unchanged, while unset and empty variables both count as no
// folder.
TEST(EnvironmentFolder, ReadsWideValuesAndTreatsUnsetOrEmptyAsNone) {
  const std::wstring odd = L"C:\\Users\\\u00C7\u0131k\u0131\u015F\\AppData\\Local";
  {
    // Each block sets a variable only for its own scope, so the cases do not see each other's
    // values.
    ScopedEnvironment set(L"LOCALAPPDATA", odd);
    const auto folder = parlune::platform::environment_folder("LOCALAPPDATA");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->wstring(), odd);
  }
  {
    // std::nullopt removes the variable instead of giving it a value.
    ScopedEnvironment unset(L"APPDATA", std::nullopt);
    EXPECT_FALSE(parlune::platform::environment_folder("APPDATA"));
  }
  ScopedEnvironment empty(L"USERPROFILE", L"");
  EXPECT_FALSE(parlune::platform::environment_folder("USERPROFILE"));
}

// These three variables must name existing folders in the environment the tests run in.
TEST(EnvironmentFolder, FindsTheUsersFoldersThatWineSetsUp) {
  for (const char* name : {"LOCALAPPDATA", "APPDATA", "USERPROFILE"}) {
    const auto folder = parlune::platform::environment_folder(name);
    ASSERT_TRUE(folder) << name;
    EXPECT_TRUE(fs::is_directory(*folder)) << name;
  }
}

// The downloads folder must exist, be named Downloads and lie below the user's profile folder.
TEST(DownloadsFolder, IsAFolderOfTheUser) {
  const auto downloads = parlune::platform::download_dir();
  ASSERT_TRUE(downloads);
  EXPECT_EQ(downloads->filename(), L"Downloads");
  EXPECT_TRUE(fs::is_directory(*downloads));
  const auto profile = parlune::platform::environment_folder("USERPROFILE");
  ASSERT_TRUE(profile);
  EXPECT_TRUE(parlune::platform::has_leading_components(*downloads, *profile));
}

// A path, a folder, and whether the folder's components begin the path.
struct LeadingCase {
  const wchar_t* path;
  const wchar_t* folder;
  bool leads;
};

class LeadingComponents : public ::testing::TestWithParam<LeadingCase> {};

// Each case checks one path against one folder.
TEST_P(LeadingComponents, ComparesWholeComponentsIgnoringLetterCase) {
  EXPECT_EQ(parlune::platform::has_leading_components(GetParam().path, GetParam().folder), GetParam().leads);
}

// Letter case is ignored even for non-ASCII letters, and a trailing separator on both is accepted;
// "Live2" does not begin with "Live" because whole components are compared, and a shorter path,
// another drive or an empty folder gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingComponents,
    ::testing::Values(
        LeadingCase{L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live\\parlune.exe",
                    L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live", true},
        LeadingCase{L"c:\\users\\a\\appdata\\LOCAL\\tarnwick live\\parlune.exe",
                    L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live", true},
        LeadingCase{L"C:\\\u00E7ik\\Tarnwick Live\\parlune.exe", L"C:\\\u00C7IK\\Tarnwick Live", true},
        LeadingCase{L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live\\", L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live\\",
                    true},
        LeadingCase{L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live2\\parlune.exe",
                    L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live", false},
        LeadingCase{L"C:\\Users\\A\\AppData\\Local", L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live", false},
        LeadingCase{L"D:\\Users\\A\\AppData\\Local\\Tarnwick Live\\parlune.exe",
                    L"C:\\Users\\A\\AppData\\Local\\Tarnwick Live", false},
        LeadingCase{L"C:\\Program Files\\Parlune\\parlune.exe", L"", false}));

}  // namespace
