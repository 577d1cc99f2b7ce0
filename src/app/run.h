#pragma once

namespace parlune::app {

// The process entry of the shell: assembles the program and runs its event loop.
int run(int argc, char** argv);

}  // namespace parlune::app
