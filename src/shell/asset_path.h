#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parlune::shell {

// Turns the path of an app-scheme request into a relative asset path such as
// "assets/index-abc.js", or nothing when the request tries to leave the asset root.
// An empty path or a trailing "/" means the folder's index.html.
std::optional<std::string> normalize_asset_path(std::string_view url_path);

// Content type for an asset path, from its extension.
std::string_view content_type_for(std::string_view asset_path);

}  // namespace parlune::shell
