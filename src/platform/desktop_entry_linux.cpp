/*
 * Builds the Exec value of a desktop entry in two layers. Each argument is quoted when it is empty
 * or holds a reserved character, with quote, backtick, dollar and backslash escaped and percent
 * doubled. The joined line is then escaped again as a string value.
 */
#include "platform/desktop_entry.h"

namespace parlune::platform {
namespace {

bool needs_quotes(std::string_view arg) {
  // An empty argument is quoted so that it still fills a place in the line.
  return arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") != std::string_view::npos;
}

std::string exec_argument(std::string_view arg) {
  std::string out;
  const bool quoted = needs_quotes(arg);
  if (quoted) out += '"';
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A lone % would start a field code that the launcher replaces.
    if (c == '%') out += '%';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

}  // namespace

std::string desktop_exec_value(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::string line = exec_argument(program.native());
  for (const std::string& arg : args) line += ' ' + exec_argument(arg);
  // This second escaping doubles the backslashes the first one added. For example, a"b becomes
  // "a\"b", and then "a\\"b".
  return desktop_string_value(line);
}

std::string desktop_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace parlune::platform
