#pragma once

#include <cstddef>
#include <span>

namespace parlune::platform {

// Fills the buffer from the system's random source; false if the source failed.
bool fill_random(std::span<std::byte> out);

}  // namespace parlune::platform
