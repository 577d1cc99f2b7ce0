#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace parlune::platform {

// The folder that user-dirs.dirs (the text of that file) names for `key` ("XDG_DOWNLOAD_DIR"),
// read as the shell that sources the file would: the last well-formed line wins, "$HOME/..." is below
// home, anything else must be absolute. A folder equal to home means "disabled": nothing.
std::optional<std::filesystem::path> xdg_user_dir(std::string_view file_text, std::string_view key,
                                                  const std::filesystem::path& home);

}  // namespace parlune::platform
