#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "result/result.h"

namespace parlune::platform {

// File operations on `relative` below the folder `root` that no link can lead out of: each folder
// on the way is opened relative to the one before it without following links, so a link swapped
// in after a path was checked is refused rather than followed. `relative` holds plain names only
// (no "..", "." or root); empty means root itself.

// Replaces the file with `bytes` atomically: a reader sees the old content or the new, never part.
Result<> write_file_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                          std::span<const std::byte> bytes);

// Whether an entry of that name exists (a link counts as itself, it is not followed).
Result<bool> exists_below(const std::filesystem::path& root, const std::filesystem::path& relative);

}  // namespace parlune::platform
