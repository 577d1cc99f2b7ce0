#pragma once

#include <filesystem>
#include <string_view>

namespace parlune::crash {

// The former product's folder under LOCALAPPDATA; crash texts still live below it.
inline constexpr std::string_view kFormerProductFolder = "Tarnwick Live";

// LOCALAPPDATA (or the temporary folder when it is unset), "Tarnwick Live", "crashes". Never fails.
std::filesystem::path crash_dir();

}  // namespace parlune::crash
