#pragma once

#include <filesystem>
#include <optional>

namespace parlune::platform {

// The user's Downloads folder, where received files are saved, as the system names it now (it may
// not exist yet); nothing when the system cannot tell it (on Linux: the user has no home folder).
std::optional<std::filesystem::path> download_dir();

}  // namespace parlune::platform
