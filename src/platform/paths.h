#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace parlune::platform {

// An environment variable naming a folder (LOCALAPPDATA, APPDATA, USERPROFILE); none when unset or empty.
std::optional<std::filesystem::path> environment_folder(std::string_view name);

// Whether two names of a path are one, compared as the Windows file system compares names: ignoring
// letter case. The folders compared so are Windows ones, so Linux compares them the same way.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b);

// True when folder's components are the leading components of path, each compared by same_file_name.
bool has_leading_components(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace parlune::platform
