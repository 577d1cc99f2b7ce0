#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace parlune::config {

// Position of needle in haystack at or after from, ignoring ASCII case (HTML tag names); npos if
// absent.
inline std::size_t find_ignoring_case(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  if (from > haystack.size()) return std::string_view::npos;
  const auto it =
      std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), needle.begin(), needle.end(),
                  [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                  });
  return it == haystack.end() ? std::string_view::npos : static_cast<std::size_t>(it - haystack.begin());
}

}  // namespace parlune::config
