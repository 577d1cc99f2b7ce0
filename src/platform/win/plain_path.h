#pragma once

#include <string>
#include <string_view>

namespace parlune::platform::win {

// A "\\?\C:\..." or "\\?\UNC\server\share\..." path in its ordinary form ("C:\...", "\\server\share\..."),
// when that form names the same file: short enough for MAX_PATH, and free of what only the "\\?\" form
// can carry (device names such as NUL, names ending in a dot or blank, "." and ".." parts, "/" and
// characters Windows forbids in names). Any other path comes back unchanged.
std::wstring plain_path(std::wstring_view path);

}  // namespace parlune::platform::win
