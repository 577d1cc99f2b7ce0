#pragma once

#include <string_view>

namespace parlune::text {

// A line of a text file without the spaces, tabs and carriage returns at either end.
inline std::string_view trim_blanks(std::string_view s) {
  constexpr std::string_view blanks = " \t\r";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace parlune::text
