#pragma once

#include <filesystem>
#include <string_view>

#include "config/permission_set.h"

namespace parlune::config {

// Values of the variables that fs scope entries name, resolved by the caller when it checks.
struct ScopeVariables {
  std::filesystem::path download_dir;  // $DOWNLOAD
};

// Whether the fs service may touch path: an absolute path whose canonical form (symlinks and
// ".." resolved) matches an allowed entry and no denied one. "<dir>" admits the folder itself,
// "<dir>/**" anything below it.
bool fs_scope_admits(const Scope& scope, const std::filesystem::path& path, const ScopeVariables& vars);

// Whether the opener may open url; entries are address patterns where "*" matches any rest.
bool opener_scope_admits(const Scope& scope, std::string_view url);

}  // namespace parlune::config
