#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "config/permission_set.h"

namespace parlune::config {

// Values of the variables that fs scope entries name, resolved by the caller when it checks.
struct ScopeVariables {
  std::filesystem::path download_dir;  // $DOWNLOAD
};

// Where the fs service may touch path: the canonical form (symlinks and ".." resolved) of an
// absolute path when it matches an allowed entry and no denied one, else nothing. "<dir>" admits
// the folder itself, "<dir>/**" anything below it.
std::optional<std::filesystem::path> fs_scope_place(const Scope& scope, const std::filesystem::path& path,
                                                    const ScopeVariables& vars);

// Whether the opener may open url; entries are address patterns where "*" matches any rest.
bool opener_scope_admits(const Scope& scope, std::string_view url);

}  // namespace parlune::config
