#pragma once

#include <string>
#include <vector>

namespace parlune::platform {

// Runs the system's registry tool ("reg" of the system folder) with args, without a console window,
// and waits for it to end. Its output, exit status and any failure to start it are ignored.
void run_registry_tool(const std::vector<std::string>& args);

}  // namespace parlune::platform
