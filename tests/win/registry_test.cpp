// What the program writes to and deletes from the current user's registry. Wine 8 does not show
// HKCU\Software\Classes through HKEY_CLASSES_ROOT, so a link cannot be opened through the shell here;
// the values themselves are checked instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/link_schemes.h"
#include "platform/registry_tool.h"
#include "platform/win/scheme_key.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The identifier appears in the scheme's description value, "URL:<identifier> protocol".
constexpr const char* kIdentifier = "com.kelm.tarnwicklive";

// Every value of a key, name and text, so that a test sees a value too many as well as a wrong one.
std::vector<std::pair<std::wstring, std::wstring>> values_of(const std::wstring& subkey) {
  // Collects the pairs, in enumeration order, of the key below HKEY_CURRENT_USER.
  std::vector<std::pair<std::wstring, std::wstring>> values;
  HKEY key = nullptr;
  // A key that cannot be opened yields an empty list, so a missing key compares equal to no
  // values.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  // Enumerates by index until RegEnumValueW fails, which at the end is ERROR_NO_MORE_ITEMS; any
  // other failure also ends the list.
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // On input the buffer's size; on return the name's length without its terminator.
    DWORD name_length = 256;
    DWORD type = 0;
    // Only the name and type are fetched here; registry_text reads the data.
    if (RegEnumValueW(key, i, name, &name_length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
    const auto text = registry_text(subkey, name);
    // A value that is not REG_SZ shows as "<not text>", so a value of the wrong type fails the
    // comparison.
    values.emplace_back(std::wstring(name, name_length), type == REG_SZ && text ? *text : L"<not text>");
  }
  RegCloseKey(key);
  return values;
}

using Values = std::vector<std::pair<std::wstring, std::wstring>>;

// Runs once per scheme name, and TearDown deletes the scheme's whole tree so each run starts
// without it.
class LinkScheme : public ::testing::TestWithParam<const char*> {
 protected:
  // Widens the ASCII scheme name character by character.
  std::wstring scheme() const { return std::wstring(GetParam(), GetParam() + std::char_traits<char>::length(GetParam())); }
  std::wstring root() const { return L"Software\\Classes\\" + scheme(); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, root().c_str()); }

  // The exact values, none missing or extra: the description, an empty "URL Protocol", the icon as
  // "<exe>,0", and the command with the quoted executable and "%1" for the link.
  void expect_registered_for(const std::wstring& exe) const {
    EXPECT_EQ(values_of(root()), (Values{{L"", L"URL:com.kelm.tarnwicklive protocol"}, {L"URL Protocol", L""}}));
    EXPECT_EQ(values_of(root() + L"\\DefaultIcon"), (Values{{L"", exe + L",0"}}));
    EXPECT_EQ(values_of(root() + L"\\shell\\open\\command"), (Values{{L"", L"\"" + exe + L"\" \"%1\""}}));
  }
};

TEST_P(LinkScheme, WritesTheFourValuesAndTheSameAgainAtTheNextStart) {
  const std::wstring exe = L"C:\\Program Files\\Parlune\\parlune.exe";
  ASSERT_TRUE(parlune::platform::win::register_link_scheme(GetParam(), kIdentifier, exe).ok());
  expect_registered_for(exe);
  // Registering again gives the same values, not added ones.
  ASSERT_TRUE(parlune::platform::win::register_link_scheme(GetParam(), kIdentifier, exe).ok());
  expect_registered_for(exe);
}

TEST_P(LinkScheme, FollowsAMovedExecutable) {
  // The second registration must overwrite every path written by the first.
  ASSERT_TRUE(parlune::platform::win::register_link_scheme(GetParam(), kIdentifier, L"C:\\Old Place\\parlune.exe").ok());
  const std::wstring moved = L"D:\\\u00C7\u0131k\u0131\u015F\\parlune.exe";
  ASSERT_TRUE(parlune::platform::win::register_link_scheme(GetParam(), kIdentifier, moved).ok());
  expect_registered_for(moved);
}

INSTANTIATE_TEST_SUITE_P(Schemes, LinkScheme, ::testing::Values("parlune", "tarnwicklive"));

TEST(LinkSchemeFailure, TheFirstFailedWriteEndsTheRegistration) {
  // Below a volatile key no lasting key can be made, so the DefaultIcon write is the one that fails.
  const std::wstring root = L"Software\\Classes\\parlune-volatile";
  HKEY key = nullptr;
  // Its parent made first as a lasting key: a volatile key's missing parents would be made volatile too.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The scheme's own key is volatile, so values can still be written to it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, root.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The values on the scheme's key are written, then making the lasting DefaultIcon subkey fails.
  const auto failed = parlune::platform::win::register_link_scheme("parlune-volatile", kIdentifier, L"C:\\p\\parlune.exe");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find("DefaultIcon"), std::string::npos) << failed.error().message;
  // What was written before the failure stays; nothing is rolled back.
  EXPECT_EQ(values_of(root), (Values{{L"", L"URL:com.kelm.tarnwicklive protocol"}, {L"URL Protocol", L""}}));
  // Nothing after the failed step is made: neither DefaultIcon nor the shell keys.
  EXPECT_FALSE(registry_key_exists(root + L"\\DefaultIcon"));
  EXPECT_FALSE(registry_key_exists(root + L"\\shell"));
  RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
}

TEST(LinkSchemeFailure, RefusesASchemeThatWouldNameAnotherKey) {
  // Empty, backslash and climbing names could reach other keys; a leading digit and a space are
  // refused as well.
  for (const char* scheme : {"", "par\\lune", "..\\Run", "1parlune", "par lune"}) {
    const auto failed = parlune::platform::win::register_link_scheme(scheme, kIdentifier, L"C:\\p\\parlune.exe");
    EXPECT_FALSE(failed.ok()) << scheme;
  }
  // "par\\lune" would have made a key named par, so its absence shows nothing was written.
  EXPECT_FALSE(registry_key_exists(L"Software\\Classes\\par"));
}

TEST(LinkSchemeFailure, RegisteringTheSchemesStopsAtTheFirstThatFails) {
  // The first scheme registers, the second is refused, and the third is never tried.
  const auto failed = parlune::platform::register_link_schemes(
      {kIdentifier, "Parlune", "C:\\p\\parlune.exe"}, {"parlune-first", "1bad", "parlune-after"});
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find("1bad"), std::string::npos) << failed.error().message;
  EXPECT_TRUE(registry_key_exists(L"Software\\Classes\\parlune-first\\shell\\open\\command"));
  EXPECT_FALSE(registry_key_exists(L"Software\\Classes\\parlune-after"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\parlune-first");
}

// Values under this key of the current user name programs started at sign-in.
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(Autostart, EnableWritesTheQuotedPathWithMinimizedAndDisableRemovesIt) {
  const std::vector<std::string> arguments{"--minimized"};
  ASSERT_TRUE(parlune::platform::enable_autostart("Parlune", L"C:\\Program Files\\Parlune\\parlune.exe", arguments).ok());
  // The path is quoted because of its space, and "--minimized" follows unquoted.
  EXPECT_EQ(registry_text(kRunKey, L"Parlune"), L"\"C:\\Program Files\\Parlune\\parlune.exe\" --minimized");
  auto enabled = parlune::platform::autostart_enabled("Parlune");
  ASSERT_TRUE(enabled.ok());
  EXPECT_TRUE(enabled.value());

  // After disabling, the value is gone and the state reads false.
  EXPECT_TRUE(parlune::platform::disable_autostart("Parlune").ok());
  EXPECT_EQ(registry_text(kRunKey, L"Parlune"), std::nullopt);
  enabled = parlune::platform::autostart_enabled("Parlune");
  ASSERT_TRUE(enabled.ok());
  EXPECT_FALSE(enabled.value());
  // Disabling what is not there is no error.
  EXPECT_TRUE(parlune::platform::disable_autostart("Parlune").ok());
}

TEST(Autostart, QuotesArgumentsThatWouldOtherwiseSplit) {
  const std::vector<std::string> arguments{"--minimized", "two words", "say \"hi\""};
  ASSERT_TRUE(parlune::platform::enable_autostart("Parlune Test", L"C:\\p\\parlune.exe", arguments).ok());
  // "two words" is quoted so it stays one argument, and its inner quotes become \": say "hi" is
  // written as "say \"hi\"".
  EXPECT_EQ(registry_text(kRunKey, L"Parlune Test"), L"\"C:\\p\\parlune.exe\" --minimized \"two words\" \"say \\\"hi\\\"\"");
  EXPECT_TRUE(parlune::platform::disable_autostart("Parlune Test").ok());
}

// The former installation's entries, as the clean-up deletes them.
const std::vector<std::vector<std::string>> kLegacyRuns{
    {"delete", "HKCU\\Software\\Oskerfell\\Tarnwick Live", "/f"},
    {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick Live", "/f"},
    {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Tarnwick Live", "/f"},
};

// Plants two legacy keys with a value each and two Run entries, the legacy one and a current one
// that the clean-up must keep.
void plant_legacy_entries() {
  for (const wchar_t* subkey : {L"Software\\Oskerfell\\Tarnwick Live\\Settings",
                                L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick Live"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = L"1";
    // Four bytes are the two wide characters of "1" and its terminator.
    RegSetValueExW(key, L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), 4);
    RegCloseKey(key);
  }
  ASSERT_TRUE(parlune::platform::enable_autostart("Tarnwick Live", L"C:\\old\\Tarnwick Live.exe", {}).ok());
  ASSERT_TRUE(parlune::platform::enable_autostart("Parlune", L"C:\\p\\parlune.exe", {}).ok());
}

TEST(RegistryTool, RemovesTheThreeLegacyEntriesAndLeavesTheRest) {
  plant_legacy_entries();
  // Runs each argument list from kLegacyRuns in turn.
  for (const auto& run : kLegacyRuns) parlune::platform::run_reg(run);
  EXPECT_FALSE(registry_key_exists(L"Software\\Oskerfell\\Tarnwick Live"));
  // Deleting the subkey leaves its parent in place.
  EXPECT_TRUE(registry_key_exists(L"Software\\Oskerfell"));
  EXPECT_FALSE(registry_key_exists(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick Live"));
  EXPECT_EQ(registry_text(kRunKey, L"Tarnwick Live"), std::nullopt);
  // The current entry survives unchanged: the quoted path with no arguments.
  EXPECT_EQ(registry_text(kRunKey, L"Parlune"), L"\"C:\\p\\parlune.exe\"");
  EXPECT_TRUE(parlune::platform::disable_autostart("Parlune").ok());
  // Removes the parent key that plant_legacy_entries created.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Oskerfell");
}

TEST(RegistryTool, FailsQuietlyWhenTheEntriesAreAbsent) {
  ASSERT_FALSE(registry_key_exists(L"Software\\Oskerfell\\Tarnwick Live"));
  for (const auto& run : kLegacyRuns) {
    // Each list goes through the child's run-reg mode, so the caller's output can be captured and
    // checked.
    std::vector<std::wstring> arguments{L"run-reg"};
    for (const auto& argument : run) arguments.emplace_back(argument.begin(), argument.end());
    // The tool complains about each missing entry; none of it reaches the caller's output.
    const ChildResult child = run_child(arguments);
    EXPECT_EQ(child.exit_code, 0u);
    EXPECT_EQ(child.output, "");
  }
}

}  // namespace
