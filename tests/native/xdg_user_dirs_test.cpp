/*
 * Checks xdg_user_dir, which reads one variable from the text of a user-dirs file the way a shell
 * sourcing it would, and returns an absolute folder or nothing. Each case gives file text and the
 * folder expected for XDG_DOWNLOAD_DIR with a fixed home.
 */
#include "platform/xdg_user_dirs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using parlune::platform::xdg_user_dir;
namespace fs = std::filesystem;

TEST(XdgUserDirs, ReadsTheFolderAsTheSourcingShellWould) {
  const fs::path home = "/home/ada";
  struct Case {
    const char* text;
    std::optional<fs::path> want;
  };
  // The cases show that lines are trimmed and the last assignment wins. Escaped quotes and
  // backslashes are unescaped, .. and a trailing slash are resolved, and $HOME counts only when a
  // slash follows it. Unquoted, unterminated, relative or differently named values give nothing.
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home / "Downloads"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"  \n",
       home / "İndirilenler"},
      {"XDG_DOWNLOAD_DIR=\"/data/incoming/\"", fs::path("/data/incoming")},
      {"XDG_DOWNLOAD_DIR=\"$HOME/My\\\"Files\\\\x\"", home / "My\"Files\\x"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", home / "b"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a/../b\"", home / "b"},
      // A folder equal to home, or the root, means the user switched it off.
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"/\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"relative/dir\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOMEx/dir\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/unquoted", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/open", std::nullopt},
      {"XDG_DOWNLOAD_DIRS=\"$HOME/other\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xdg_user_dir(c.text, "XDG_DOWNLOAD_DIR", home), c.want) << c.text;
}

}  // namespace
