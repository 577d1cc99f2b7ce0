#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace parlune::config {

// A semantic version (semver.org 2.0.0). Equality compares every part; ordering is precedence,
// which ignores the build metadata, so two builds of one version are equivalent, not equal.
struct SemVer {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  std::string pre_release;  // dot-separated identifiers, empty when none
  std::string build;        // dot-separated identifiers, empty when none

  friend constexpr bool operator==(const SemVer&, const SemVer&) = default;
  friend constexpr std::weak_ordering operator<=>(const SemVer& a, const SemVer& b);
};

namespace semver_detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_numeric(std::string_view id) {
  for (char c : id) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A dot-separated list of non-empty identifiers of [0-9A-Za-z-]; numeric pre-release
// identifiers carry no leading zero.
constexpr bool valid_identifiers(std::string_view list, bool numeric_without_leading_zero) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] != '.') {
      const char c = list[i];
      if (!is_digit(c) && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && c != '-') return false;
      continue;
    }
    const std::string_view id = list.substr(start, i - start);
    if (id.empty()) return false;
    if (numeric_without_leading_zero && id.size() > 1 && id[0] == '0' && is_numeric(id)) return false;
    start = i + 1;
  }
  return true;
}

// Pre-release precedence: identifier by identifier, numbers numerically and below any text,
// text in ASCII order; a longer list wins when all of the shorter one's identifiers are equal.
constexpr std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
  while (true) {
    const std::size_t a_end = a.find('.');
    const std::size_t b_end = b.find('.');
    const std::string_view x = a.substr(0, a_end);
    const std::string_view y = b.substr(0, b_end);
    const bool x_num = is_numeric(x);
    const bool y_num = is_numeric(y);
    if (x_num != y_num) return x_num ? std::strong_ordering::less : std::strong_ordering::greater;
    if (x_num && x.size() != y.size()) return x.size() <=> y.size();  // no leading zeros
    if (const auto c = x.compare(y) <=> 0; c != 0) return c;
    if (a_end == std::string_view::npos || b_end == std::string_view::npos) {
      return (a_end != std::string_view::npos) <=> (b_end != std::string_view::npos);
    }
    a.remove_prefix(a_end + 1);
    b.remove_prefix(b_end + 1);
  }
}

}  // namespace semver_detail

constexpr std::weak_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (const auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A version without pre-release comes after all of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) return a.pre_release.empty() <=> b.pre_release.empty();
  return semver_detail::compare_pre_release(a.pre_release, b.pre_release);
}

// "major.minor.patch[-pre-release][+build]" with decimal numbers without leading zeros;
// anything else is nothing.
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
    while (pos < text.size() && semver_detail::is_digit(text[pos])) {
      value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
      if (value > UINT32_MAX) return std::nullopt;
      ++pos;
    }
    if (pos == start || (text[start] == '0' && pos - start > 1)) return std::nullopt;
    parts[i] = static_cast<std::uint32_t>(value);
  }
  SemVer out{parts[0], parts[1], parts[2], {}, {}};
  std::string_view rest = text.substr(pos);
  const std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (!semver_detail::valid_identifiers(build, false)) return std::nullopt;
    out.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (!rest.empty()) {
    if (rest[0] != '-' || !semver_detail::valid_identifiers(rest.substr(1), true)) return std::nullopt;
    out.pre_release = std::string(rest.substr(1));
  }
  return out;
}

}  // namespace parlune::config
