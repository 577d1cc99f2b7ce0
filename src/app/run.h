#pragma once

#include "app/context.h"

namespace parlune::app {

// The process entry of the shell: installs the crash hook, builds the context on its own thread,
// assembles the program and runs its event loop; returns the loop's exit code.
int run(int argc, char** argv, const ContextBuilder& build_context = build_app_context);

}  // namespace parlune::app
