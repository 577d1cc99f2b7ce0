#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "result/result.h"

namespace parlune::platform {

// Start with the system: an entry, named `name`, that starts executable with arguments when the
// user signs in (on Windows the current user's Run value "\"<executable>\" <arguments>").
Result<> enable_autostart(std::string_view name, const std::filesystem::path& executable,
                        std::span<const std::string> arguments);
// Removing an entry that is not there succeeds.
Result<> disable_autostart(std::string_view name);
Result<bool> autostart_enabled(std::string_view name);

}  // namespace parlune::platform
