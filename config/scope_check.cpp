#include "config/scope_check.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <system_error>

#include "config/glob.h"

namespace parlune::config {
namespace {

namespace fs = std::filesystem;

// Relative paths are refused, so that every comparison below works on one resolved form.
std::optional<fs::path> canonical_form(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  std::error_code ec;
  fs::path out = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  // "dir/" and "dir" are the same place.
  if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

// Compares whole components: base "/d" admits "/d/x" but neither "/dx" nor "/d" itself, because
// path must still have a component left.
bool strictly_below(const fs::path& base, const fs::path& path) {
  auto b = base.begin();
  auto p = path.begin();
  for (; b != base.end(); ++b, ++p) {
    if (p == path.end() || *b != *p) return false;
  }
  return p != path.end();
}

// An entry is "$DOWNLOAD" or "$DOWNLOAD/**"; unknown variables match nothing.
bool entry_matches(std::string_view entry, const fs::path& canonical_path, const ScopeVariables& vars) {
  constexpr std::string_view kDownload = "$DOWNLOAD";
  constexpr std::string_view kBelow = "/**";
  // An empty download folder makes every $DOWNLOAD entry match nothing. "$DOWNLOADS" is refused
  // further down, since its rest is "S".
  if (!entry.starts_with(kDownload) || vars.download_dir.empty()) return false;
  std::string_view rest = entry.substr(kDownload.size());
  const bool below = rest == kBelow;
  if (!below && !rest.empty()) return false;
  // The folder is canonicalised on each call, like the path, so both sides compare in the same
  // form.
  const auto base = canonical_form(vars.download_dir);
  if (!base) return false;
  return below ? strictly_below(*base, canonical_path) : *base == canonical_path;
}

template <typename Matches>
bool admitted(const Scope& scope, Matches matches) {
  // An empty allow list admits nothing, and any deny match overrides the allows.
  return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
         std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

}  // namespace

std::optional<fs::path> fs_scope_place(const Scope& scope, const fs::path& path, const ScopeVariables& vars) {
  auto canonical_path = canonical_form(path);
  if (!canonical_path) return std::nullopt;
  if (!admitted(scope, [&](const std::string& entry) { return entry_matches(entry, *canonical_path, vars); })) {
    return std::nullopt;
  }
  return canonical_path;
}

bool opener_scope_admits(const Scope& scope, std::string_view url) {
  // Schemes are case-insensitive; the patterns are written in lower case.
  std::string normalized(url);
  const auto colon = normalized.find(':');
  if (colon == std::string::npos) return false;
  std::transform(normalized.begin(), normalized.begin() + static_cast<std::ptrdiff_t>(colon), normalized.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return admitted(scope, [&](const std::string& pattern) { return glob_match(pattern, normalized); });
}

}  // namespace parlune::config
