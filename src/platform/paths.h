#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace parlune::platform {

// An environment variable naming a folder (LOCALAPPDATA, APPDATA, USERPROFILE); none when unset or empty.
std::optional<std::filesystem::path> environment_folder(std::string_view name);

// True when folder's components are the leading components of path, compared as the system's file
// system compares names (on Windows: ignoring letter case).
bool has_leading_components(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace parlune::platform
