#pragma once

#include <filesystem>
#include <optional>

namespace parlune::platform {

// The full path of the running program's executable; none when the system cannot tell it.
std::optional<std::filesystem::path> executable_path();

}  // namespace parlune::platform
