#pragma once

#include <optional>
#include <string_view>

namespace parlune::platform::win {

// The Windows virtual-key code of a keyboard event's `code` ("F8" gives VK_F8); none for codes that
// cannot be a hot key here.
std::optional<unsigned> virtual_key(std::string_view code);

}  // namespace parlune::platform::win
