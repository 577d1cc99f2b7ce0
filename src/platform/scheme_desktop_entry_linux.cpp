/*
 * Builds the text of a desktop entry that handles link schemes, and edits mimeapps.list text line
 * by line. One MIME type gets a new default application while every other line stays as it was.
 */
#include "platform/scheme_desktop_entry_linux.h"

#include <algorithm>

#include "platform/desktop_entry.h"
#include "text/blanks.h"

namespace parlune::platform {
namespace {

// A control byte such as a newline would break the one-line key=value form of an entry. Bytes of
// 0x80 and up pass, so UTF-8 text is kept.
bool has_control_characters(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool is_section_header(std::string_view line) {
  line = text::trim_blanks(line);
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Splits on '\n' only, so any '\r' stays in the line. A final newline leaves no empty last line:
// "a\nb\n" gives {"a","b"}, while "a\n\nb" keeps the empty middle line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::optional<std::string> scheme_handler_entry(const LinkSchemeTarget& target, const std::vector<std::string>& schemes) {
  if (has_control_characters(target.executable) || has_control_characters(target.product_name)) return std::nullopt;
  std::string mime_types;
  // Schemes {"x","y"} give "x-scheme-handler/x;x-scheme-handler/y;", the list form MimeType
  // expects.
  for (const std::string& scheme : schemes) mime_types += "x-scheme-handler/" + scheme + ';';
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + target.product_name + "\n"
         "Exec=" + desktop_exec_value(target.executable, {}) + " %u\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" + mime_types + "\n";
}

std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id) {
  const std::string entry = std::string(mime_type) + '=' + std::string(desktop_id);
  bool replaced = false;
  std::vector<std::string> lines;
  bool in_defaults = false;
  bool in_first_defaults = false;
  bool seen_defaults = false;
  std::optional<std::size_t> section_end;  // after the last line of the first defaults section
  for (const std::string_view line : split_lines(mimeapps)) {
    if (is_section_header(line)) {
      // Only an exact "[Default Applications]" after trimming counts. Lines in a later section of
      // that name are replaced too, but a new entry goes only into the first.
      in_defaults = text::trim_blanks(line) == "[Default Applications]";
      in_first_defaults = in_defaults && !seen_defaults;
      seen_defaults = seen_defaults || in_defaults;
      lines.emplace_back(line);
      if (in_first_defaults) section_end = lines.size();
      continue;
    }
    const std::size_t eq = line.find('=');
    // Every matching key in every defaults section is replaced, so duplicate keys become
    // duplicates of the new entry.
    if (in_defaults && eq != std::string_view::npos && text::trim_blanks(line.substr(0, eq)) == mime_type) {
      lines.push_back(entry);
      replaced = true;
      continue;
    }
    lines.emplace_back(line);
    // Blank lines do not move section_end, so an added entry lands after the section's last
    // non-blank line, before the blank gap that precedes the next header.
    if (in_first_defaults && !text::trim_blanks(line).empty()) section_end = lines.size();
  }
  if (!replaced) {
    if (section_end) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*section_end), entry);
    } else {
      // A blank line separates the new section from non-blank text above it; empty input gets no
      // leading blank line.
      if (!lines.empty() && !text::trim_blanks(lines.back()).empty()) lines.emplace_back();
      lines.emplace_back("[Default Applications]");
      lines.push_back(entry);
    }
  }
  std::string out;
  // Each line gets a '\n', so non-empty output always ends with a newline.
  for (const std::string& line : lines) out += line + '\n';
  return out;
}

}  // namespace parlune::platform
