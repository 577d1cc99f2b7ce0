#pragma once

#include <filesystem>
#include <optional>

namespace parlune::platform {

// The full path of the running program's executable, in the plain form where that names the same
// file (on Windows without a "\\?\" prefix); none when the system cannot tell it.
std::optional<std::filesystem::path> executable_path();

}  // namespace parlune::platform
