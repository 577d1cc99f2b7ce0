#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace parlune::crash {

// What a crash tells us: where it happened and, when its payload is text, what it says.
struct CrashInfo {
  std::string_view file;
  std::uint_least32_t line = 0;
  std::uint_least32_t column = 0;
  std::optional<std::string_view> message;
};

}  // namespace parlune::crash
