#pragma once

#include <filesystem>

#include "result/result.h"

namespace parlune::platform {

// Makes folder (and each missing folder above it) readable only by this user, creating what is
// missing; an existing folder is narrowed to this user as well. Fails with the reason when it cannot.
Result<> make_private_folder(const std::filesystem::path& folder);

}  // namespace parlune::platform
