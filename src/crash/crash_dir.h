#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace parlune::crash {

// The former product's folder under LOCALAPPDATA; crash texts still live below it.
inline constexpr std::string_view kFormerProductFolder = "Tarnwick Live";

// The folders from the base down to the crash folder. The base may be shared with other users (the
// temporary folder), so each of these is checked before anything inside it is written or read.
inline constexpr std::array<std::string_view, 2> kCrashFolderChain{kFormerProductFolder, "crashes"};

// LOCALAPPDATA (or the temporary folder when it is unset): where the crash folder's chain starts. Never fails.
std::filesystem::path crash_base();

// crash_base(), then "Tarnwick Live", "crashes". Never fails.
std::filesystem::path crash_dir();

}  // namespace parlune::crash
