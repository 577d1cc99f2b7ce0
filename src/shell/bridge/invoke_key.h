#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parlune::shell {

// A fresh per-run key of 16 random bytes, as 32 lower-case hex digits; nothing if the system's
// random source failed.
std::optional<std::string> draw_invoke_key();

// Compares in time independent of where the texts differ.
bool keys_equal(std::string_view a, std::string_view b);

}  // namespace parlune::shell
