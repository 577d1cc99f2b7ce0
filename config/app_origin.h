#pragma once

#include <string_view>

namespace parlune::config {

// The origin the shell serves the embedded interface from: 'self' of the pages' policy and the
// only origin the permission set treats as local.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppHost = "parlune";
inline constexpr std::string_view kAppOrigin = "app://parlune";

}  // namespace parlune::config
