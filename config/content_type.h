#pragma once

#include <string_view>

namespace parlune::config {

// Content type for a web path, from its extension; scripts get a script type so that module
// scripts, worklets and workers load.
std::string_view content_type_for(std::string_view path);

}  // namespace parlune::config
