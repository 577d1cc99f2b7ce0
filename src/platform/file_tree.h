#pragma once

#include <filesystem>

#include "result/result.h"

namespace parlune::platform {

// Links here are symbolic links and, on Windows, every reparse point (junctions too): they are taken
// as entries of their own and never followed.

// Whether path is itself a link; false when it is not or cannot be looked at.
bool is_link(const std::filesystem::path& path);

// Removes path: a file or a link alone, a folder with everything below it. Stops at the first entry
// that cannot be removed, leaving the rest in place, and says which.
Result<> remove_tree(const std::filesystem::path& path);

}  // namespace parlune::platform
