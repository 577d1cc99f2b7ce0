#include "services/downloads_place.h"

#include <limits.h>

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "config/scope_check.h"

namespace parlune::services {

namespace fs = std::filesystem;

namespace {

// The next code point of UTF-8 text, advancing `at`; none for a malformed sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (extra < 0 || lead > 0xF4 || at + static_cast<std::size_t>(extra) > text.size()) return std::nullopt;
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// Control characters end up in listings and logs as line breaks and escapes; bidirectional
// controls make a name read otherwise than it is ("txt.exe" shown for an ".exe").
bool is_forbidden_in_names(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string code_point_name(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// Names the file system would take badly, checked before the path is looked at at all.
Result<> name_text_error(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto cp = next_code_point(text, at);
    if (!cp) return Error{"not a path: the name is not UTF-8 text"};
    if (is_forbidden_in_names(*cp)) return Error{"not allowed in a file name: " + code_point_name(*cp)};
  }
  return {};
}

// What a name below the Downloads folder may not hold, whatever system writes it: the
// characters Windows takes for separators, streams and wildcards, and the invisible marks that
// make two different names look the same or one name read otherwise than it is.
bool is_forbidden_in_saved_names(char32_t cp) {
  switch (cp) {
    case '<': case '>': case ':': case '"': case '\\': case '|': case '?': case '*':
    case 0x061C:  // arabic letter mark
    case 0x180E:  // mongolian vowel separator
    case 0x200B:  // zero-width space
    case 0x200E: case 0x200F:  // left-to-right and right-to-left marks
    case 0x2028: case 0x2029:  // line and paragraph separators
    case 0x2060:  // word joiner
    case 0xFEFF:  // zero-width no-break space (byte order mark)
      return true;
    default:
      return (cp >= 0x2061 && cp <= 0x2064) || (cp >= 0xFFF9 && cp <= 0xFFFB);
  }
}

// Windows opens the device, not a file, for these names with any extension ("NUL.txt"), and
// blanks before the extension do not help ("CON .txt").
bool is_device_name(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == device) return true;
  }
  if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  const std::string number = base.substr(3);
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\u00b9" || number == "\u00b2" ||
         number == "\u00b3";
}

// Each name that the write would create or look up below the Downloads folder.
Result<> saved_name_error(const fs::path& relative) {
  for (const auto& part : relative) {
    const std::string name = part.string();
    for (std::size_t at = 0; at < name.size();) {
      const auto cp = next_code_point(name, at);
      if (cp && is_forbidden_in_saved_names(*cp)) return Error{"not allowed in a file name: " + code_point_name(*cp)};
    }
    if (name.back() == '.' || name.back() == ' ') return Error{"a file name may not end in a dot or a blank: " + name};
    if (is_device_name(name)) return Error{"a device name on Windows, not a file name: " + name};
  }
  return {};
}

bool too_long(const fs::path& path) {
  if (path.native().size() >= PATH_MAX) return true;
  for (const auto& part : path) {
    if (part.native().size() > NAME_MAX) return true;
  }
  return false;
}

}  // namespace

Result<DownloadsPlace> place_in_downloads(std::string_view path, bool below_downloads, const config::Scope& scope,
                                         const std::optional<fs::path>& download_dir) {
  const std::string text(path);
  if (!download_dir) return Error{"the Downloads folder is unknown"};
  if (text.empty()) return Error{"not a path: " + text};
  if (auto named = name_text_error(text); !named.ok()) return std::move(named).error();
  fs::path wanted(text);
  if (below_downloads) {
    if (wanted.has_root_path()) return Error{"path must be relative to the Downloads folder: " + text};
    wanted = *download_dir / wanted;
  }
  if (too_long(wanted)) return Error{"name too long"};
  const auto place = config::fs_scope_place(scope, wanted, {*download_dir});
  if (!place) return Error{"forbidden path: " + text};
  std::error_code ec;
  const fs::path root = fs::canonical(*download_dir, ec);
  if (ec) return Error{"the Downloads folder does not exist"};
  fs::path relative = place->lexically_relative(root);
  if (relative == ".") relative.clear();
  if (auto named = saved_name_error(relative); !named.ok()) return std::move(named).error();
  return DownloadsPlace{root, relative, *place};
}

}  // namespace parlune::services
