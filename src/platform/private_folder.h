#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace parlune::platform {

// Makes folder (and each missing folder above it) readable only by this user, creating what is
// missing; an existing folder is narrowed to this user as well. The error text when it cannot.
std::optional<std::string> make_private_folder(const std::filesystem::path& folder);

}  // namespace parlune::platform
