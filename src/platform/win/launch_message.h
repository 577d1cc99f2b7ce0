#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/single_instance.h"

namespace parlune::platform::win {

// The tag a second launch's WM_COPYDATA carries, so that other data sent to the window is not taken for one.
inline constexpr unsigned long kLaunchMessageTag = 0x504C4E31;  // "PLN1"

// The working folder and then each argument, every one ended by a NUL, as UTF-16.
std::wstring encode_launch(const std::wstring& working_folder, const std::vector<std::wstring>& arguments);

// The launch in data, or none when the bytes are not one encode_launch made.
std::optional<SecondLaunch> decode_launch(const void* data, std::size_t bytes);

}  // namespace parlune::platform::win
