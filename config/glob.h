#pragma once

#include <string_view>

namespace parlune::config {

// "*" matches any run of characters (also none); every other character matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace parlune::config
