#pragma once

// What the confined file backends of both systems share.

#include <filesystem>
#include <string>

#include "result/result.h"

namespace parlune::platform {

// Only plain names: no root, no "." or "..", no empty part.
bool plain_names(const std::filesystem::path& relative);

// A fresh random name for the temporary file a write goes to before it replaces the target.
Result<std::string> temp_name();

}  // namespace parlune::platform
