/*
 * Wraps std::filesystem's lexical path operations and passes every result through normal, so
 * trailing separators and empty results always come out the same way.
 */
#include "services/path_ops.h"

namespace parlune::services {
namespace {

namespace fs = std::filesystem;

fs::path normal(const fs::path& path) {
  fs::path out = path.lexically_normal();
  // lexically_normal keeps a trailing separator as an empty filename, so "a/c/" is cut back to
  // "a/c"; a bare root such as "/" has no relative path and stays as it is.
  if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out.empty() ? fs::path(".") : out;
}

fs::path joined(const std::vector<std::string>& parts) {
  fs::path out;
  for (const auto& part : parts) out /= part;
  return out;
}

}  // namespace

std::string normalize_path(std::string_view path) { return normal(fs::path(path)).string(); }

std::string join_paths(const std::vector<std::string>& parts) { return normal(joined(parts)).string(); }

std::string resolve_paths(const std::vector<std::string>& parts, const fs::path& current_dir) {
  return normal(current_dir / joined(parts)).string();
}

std::string dirname_of(std::string_view path) {
  const fs::path p = normal(fs::path(path));
  // A root has no parent to step to and is its own dirname, while "a" has parent "", which normal
  // turns into ".".
  return p.has_relative_path() ? normal(p.parent_path()).string() : p.string();
}

std::string basename_of(std::string_view path, std::string_view ext) {
  const fs::path p = normal(fs::path(path));
  std::string name = p.has_relative_path() ? p.filename().string() : std::string();
  if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
  return name;
}

std::string extname_of(std::string_view path) {
  const std::string ext = normal(fs::path(path)).extension().string();
  return ext.empty() ? ext : ext.substr(1);
}

bool is_absolute_path(std::string_view path) { return fs::path(path).is_absolute(); }

}  // namespace parlune::services
