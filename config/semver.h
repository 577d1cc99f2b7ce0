#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace parlune::config {

struct SemVer {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend constexpr auto operator<=>(const SemVer&, const SemVer&) = default;
};

// "major.minor.patch" with decimal numbers and no leading zeros; anything else is nothing.
constexpr std::optional<SemVer> parse_semver(std::string_view text) {
  std::uint32_t parts[3] = {0, 0, 0};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    std::uint64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
      if (value > UINT32_MAX) return std::nullopt;
      ++pos;
    }
    if (pos == start || (text[start] == '0' && pos - start > 1)) return std::nullopt;
    parts[i] = static_cast<std::uint32_t>(value);
  }
  if (pos != text.size()) return std::nullopt;
  return SemVer{parts[0], parts[1], parts[2]};
}

}  // namespace parlune::config
