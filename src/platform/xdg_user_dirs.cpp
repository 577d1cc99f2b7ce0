/*
 * Finds a user folder in the text of user-dirs.dirs. xdg_user_dir scans the lines for the key and
 * quoted undoes the escapes in the value. folder_of then resolves $HOME or takes an absolute path,
 * refusing home itself and the root.
 */
#include "platform/xdg_user_dirs.h"

#include <string>

#include "text/blanks.h"

namespace parlune::platform {
namespace {

namespace fs = std::filesystem;

// The text between the double quotes, with backslash escapes undone; nothing if malformed.
std::optional<std::string> quoted(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\') {
      // A backslash must escape a character that comes before the closing quote; in "a\" it would
      // take that quote, so the value is malformed.
      if (++i + 1 >= value.size()) return std::nullopt;
    } else if (value[i] == '"') {
      return std::nullopt;
    }
    out += value[i];
  }
  return out;
}

fs::path normal(const fs::path& p) {
  fs::path out = p.lexically_normal();
  // "/a/b/" normalizes with an empty last name, and dropping it lets the comparison with home
  // match "/a/b".
  if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

std::optional<fs::path> folder_of(const std::string& value, const fs::path& home) {
  constexpr std::string_view kHome = "$HOME";
  fs::path folder;
  if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    // relative_path drops the leading slash of "/Downloads", since home joined with an absolute
    // path would give that path alone.
    folder = home / fs::path(value.substr(kHome.size())).relative_path();
  } else if (value.starts_with('/')) {
    folder = value;
  } else {
    return std::nullopt;
  }
  folder = normal(folder);
  if (folder == normal(home) || folder == folder.root_path()) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<fs::path> xdg_user_dir(std::string_view file_text, std::string_view key, const fs::path& home) {
  std::optional<fs::path> found;
  while (!file_text.empty()) {
    const auto end = file_text.find('\n');
    const std::string_view line = text::trim_blanks(file_text.substr(0, end));
    file_text = end == std::string_view::npos ? std::string_view{} : file_text.substr(end + 1);
    // The key must be followed directly by '=', so "XDG_DOWNLOAD_DIR2=" and "XDG_DOWNLOAD_DIR ="
    // are skipped.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") continue;
    const auto value = quoted(text::trim_blanks(line.substr(key.size() + 1)));
    // A later well-formed value replaces an earlier one even when folder_of refuses it, which
    // leaves none.
    if (value) found = folder_of(*value, home);
  }
  return found;
}

}  // namespace parlune::platform
