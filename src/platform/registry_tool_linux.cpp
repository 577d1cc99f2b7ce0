#include "platform/registry_tool.h"

namespace parlune::platform {

// There is no registry and no system folder holding its tool: every run fails to start, which the
// callers ignore anyway. Nothing is looked up on PATH, so no other program named "reg" runs.
void run_reg(std::span<const std::string>) {}

}  // namespace parlune::platform
