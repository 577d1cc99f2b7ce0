#pragma once

#include <span>
#include <string>

namespace parlune::platform {

// Runs the system's registry tool ("reg") with arguments, without a console window, and waits for it
// to end. Its output, its exit status and any failure to start it are ignored.
void run_reg(std::span<const std::string> arguments);

}  // namespace parlune::platform
