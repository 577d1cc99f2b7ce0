/*
 * Finds the Downloads folder on Linux. The home folder comes from HOME or, failing that, from the
 * password database. The user-dirs file under XDG_CONFIG_HOME or ~/.config is then read and handed
 * to xdg_user_dir, and home/Downloads is the fallback when that names nothing.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user_dirs.h"
#include "platform/xdg_user_dirs.h"

namespace parlune::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // Unset or relative values count as absent, as the XDG base directory rules require.
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  // A fixed 16 KiB buffer holds the entry's strings; a larger entry makes getpwuid_r fail with
  // ERANGE, and the result is nothing.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return fs::path(found->pw_dir);
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // A missing or unreadable file yields an empty string.
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Read from the XDG user-dirs file, as xdg-user-dir does, without starting a process for it.
std::optional<fs::path> download_dir() {
  const auto home = home_dir();
  if (!home) return std::nullopt;
  const fs::path config = absolute_env("XDG_CONFIG_HOME").value_or(*home / ".config");
  if (auto named = xdg_user_dir(read_text(config / "user-dirs.dirs"), "XDG_DOWNLOAD_DIR", *home)) return named;
  return *home / "Downloads";
}

}  // namespace parlune::platform
