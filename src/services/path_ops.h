#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace parlune::services {

// Pure path text operations of the path service, in the platform's own path rules. Results are
// lexically normal ("a/./b/../c" is "a/c"), without a trailing separator; empty becomes ".".
std::string normalize_path(std::string_view path);
// Later absolute parts start over, as the platform's paths do.
std::string join_paths(const std::vector<std::string>& parts);
std::string resolve_paths(const std::vector<std::string>& parts, const std::filesystem::path& current_dir);
std::string dirname_of(std::string_view path);
// The last name, without `ext` when it ends with it (and is more than it).
std::string basename_of(std::string_view path, std::string_view ext);
// The extension without its ".": "a.tar.gz" gives "gz", ".env" and "a" give "".
std::string extname_of(std::string_view path);
bool is_absolute_path(std::string_view path);

}  // namespace parlune::services
