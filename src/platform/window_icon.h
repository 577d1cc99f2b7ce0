#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace parlune::platform {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel: red, green, blue, alpha
};

// The program's icon at the system's large-icon size, for the window and the tray; none when the
// executable carries no icon.
std::optional<RgbaImage> default_window_icon();

}  // namespace parlune::platform
